# The layers of the program, lowest first. Each core layer is a static
# library that links only the layers below it; the windows (every file under
# a ui/ folder) come last. A file belongs to the layer that lists its stem
# (path under src/ without extension); its .cpp and .h go together.
#
#   base      text helpers, prompts, INI files, run path, fonts, the printer
#             device, bill kinds and their amount and date texts
#   db        the engine adapter, dialect, tables
#   templates template catalogue, repository and content, settings store
#   print     the print engine, current printer, offsets and presets
#   bills     bill documents, saving, print runs, stored and sample bills
#   services  the program's shared services, address book, dictionaries,
#             grids, reminders, the command-line printer
#   windows   everything under ui/
#
# cmake/CheckLayers.cmake (run by every build) fails on an include that goes
# up this list; CMakeLists.txt fails when a core layer links QtWidgets.

set(SLIP_LAYERS base db templates print bills services)

set(SLIP_LAYER_base
  text/Functions text/Prompt text/Registry text/TextCodec
  app/IniFile app/RunPath app/FontMap app/Desktop app/ShellTexts app/PrinterChoice
  bills/BillKind bills/KindSlips bills/AmountRender bills/DueDate bills/PrinterDevice bills/PdfTextLayer bills/ItemNames bills/KindRules)
set(SLIP_LAYER_db
  db/Database db/DbCursor db/SqlDialect db/DBTable db/PreviousFormat text/TableServices app/ErrorDisplay)
set(SLIP_LAYER_templates
  templates/CheckTypeCatalog templates/TemplateRepository templates/ContentBuilder templates/SystemPictures
  templates/TemplatePackage templates/TemplateCatalogWriter templates/TemplateUndo
  app/ConfigStore db/DataBuilder db/Up2NewVersion)
set(SLIP_LAYER_print
  bills/PrintEngine bills/CurrentPrinter printer/PaperRange printer/TemplateOffset printer/PrinterPresets
  templates/TemplateProof)
set(SLIP_LAYER_bills
  bills/BillDocument bills/BillStore bills/PrintRun printer/BillSources)
set(SLIP_LAYER_services
  app/AppServices app/Reminder app/UserAccounts app/Maintenance refdata/DAOPerson refdata/DMServices history/DbGridModel
  history/HistoryKinds history/HistorySearch history/HistoryActions history/GridExport history/HistoryGridModel
  batch/SheetReader batch/ContactImport batch/BatchTable batch/DraftBatch batch/AddressParser batch/ReceiverRows
  batch/AddressCommand batch/WaybillBatch
  printer/PrintCommand)
