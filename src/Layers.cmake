# The layers of the program, lowest first, and the folders under src/ that
# make each one. A folder belongs to exactly one layer: a file's path says
# what it may include. Each core layer is a static library that links only the
# layers below it; the windows (everything under ui/) come last.
#
#   base      base/: text helpers, prompts, INI files, run path, fonts, the
#             printer device, the PDF text layer
#             kinds/: the kind registry, its item names, rules, slips, amount
#             and date texts
#   db        db/: the engine adapter, dialect, tables, error texts
#   templates templates/: template catalogue, repository, content, packages,
#             settings store, building and upgrading the data
#   print     print/: the print engine, current printer, offsets, presets,
#             proof sheets
#   bills     bills/: bill documents, saving, print runs, stored and sample bills
#   services  app/: the program's shared services, reminders, accounts,
#             maintenance; refdata/: address book and dictionaries;
#             history/: histories, grids and exports; batch/: imports, batch
#             lists, the address parser; cli/: the command-line tools' work
#   windows   ui/: every window, by feature (ui/bills, ui/history, ...)
#
# cmake/CheckLayers.cmake (run by every build) fails on an include that goes
# up this list; src/CMakeLists.txt fails when a core layer links QtWidgets.

set(SLIP_LAYERS base db templates print bills services)

set(SLIP_LAYER_base      base kinds)
set(SLIP_LAYER_db        db)
set(SLIP_LAYER_templates templates)
set(SLIP_LAYER_print     print)
set(SLIP_LAYER_bills     bills)
set(SLIP_LAYER_services  app refdata history batch cli)
set(SLIP_WINDOWS_FOLDER  ui)
