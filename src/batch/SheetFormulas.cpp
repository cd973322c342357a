/*
 * Computes the values of formula cells with the ixion engine. compute builds a fresh ixion
 * document on each attempt, appending sheets up to the highest one used, setting every constant
 * cell and then each formula, calculating and reading the results back in the formulas' order.
 * When the engine throws not_implemented_error, the function it names goes into a set, and the
 * next attempt leaves out every formula that calls any name in that set. The helpers strip formula
 * prefixes, choose the name resolver for the syntax and spot such calls.
 */
#include "batch/SheetFormulas.h"

#include <QRegularExpression>
#include <QSet>

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/document.hpp>
#include <ixion/exceptions.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/types.hpp>

#include <exception>
#include <string>

namespace SheetFormulas {

namespace {

QString formulaBody(const QString &formula)
{
    // For "of:=SUM(A1:A3)" the "of:" (in any case) and then "=" are dropped, leaving "SUM(A1:A3)".
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1String("of:"), Qt::CaseInsensitive))
        f.remove(0, 3);
    if (f.startsWith(u'='))
        f.remove(0, 1);
    return f;
}

ixion::formula_name_resolver_t resolver(Syntax s)
{
    switch (s) {
    case Syntax::ExcelR1C1:
        return ixion::formula_name_resolver_t::excel_r1c1;
    case Syntax::OpenFormula:
        return ixion::formula_name_resolver_t::odff;
    case Syntax::ExcelA1:
        break;
    }
    // ExcelA1, and any value the switch does not list, uses the A1 resolver.
    return ixion::formula_name_resolver_t::excel_a1;
}

// The function name of the engine's "not implemented yet (name=ROUND)".
QString missingFunction(const char *what)
{
    static const QRegularExpression re(QStringLiteral("name=([A-Za-z0-9_.]+)"));
    // Without a "name=" part the result is empty, which makes compute stop retrying.
    return re.match(QString::fromUtf8(what)).captured(1).toUpper();
}

bool usesAny(const QString &formula, const QSet<QString> &functions)
{
    const QString upper = formula.toUpper();
    for (const QString &f : functions) {
        // A name counts as called when optional blanks and "(" follow it and either the start or a
        // character other than a letter, digit, "_" or "." precedes it; with ROUND unknown,
        // "=ROUND(A1,2)" matches but "=MYROUND(A1)" does not.
        const QRegularExpression call(QStringLiteral("(^|[^A-Z0-9_.])") + QRegularExpression::escape(f)
                                      + QStringLiteral("\\s*\\("));
        if (upper.contains(call))
            return true;
    }
    return false;
}

} // namespace

QList<Value> compute(const QStringList &sheetNames, const QList<Cell> &cells, Syntax syntax)
{
    QList<int> formulas;
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i).kind == Cell::Kind::Formula)
            formulas << i;
    // results holds one entry per formula cell, parallel to formulas, which holds those cells'
    // indexes in cells.
    QList<Value> results(formulas.size());
    if (formulas.isEmpty())
        return results;
    // The engine stops the whole calculation at a function it does not
    // implement: leave the formulas that call it out and calculate again.
    int usedSheets = 0;
    // With cells on sheets 0 and 2, usedSheets is 3 and sheet 1 is appended empty; cells whose
    // sheet lies outside sheetNames are ignored.
    for (const Cell &c : cells)
        if (c.sheet >= 0 && c.sheet < sheetNames.size())
            usedSheets = qMax(usedSheets, c.sheet + 1);
    QSet<QString> unknown;
    // Each retry adds one function to unknown, and after 16 attempts every formula is returned
    // without a value.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QList<bool> placed(formulas.size(), false);
        try {
            // Each sheet costs the engine a full grid: only those holding cells.
            ixion::document doc(resolver(syntax));
            for (int s = 0; s < usedSheets; ++s)
                doc.append_sheet(sheetNames.at(s).toStdString());
            for (const Cell &c : cells) {
                if (c.sheet < 0 || c.sheet >= usedSheets)
                    continue;
                const ixion::abs_address_t at(c.sheet, c.row, c.col);
                switch (c.kind) {
                case Cell::Kind::Number:
                    doc.set_numeric_cell(at, c.number);
                    break;
                case Cell::Kind::Text:
                    doc.set_string_cell(at, c.text.toStdString());
                    break;
                case Cell::Kind::Boolean:
                    doc.set_boolean_cell(at, c.number != 0);
                    break;
                case Cell::Kind::Formula:
                    break;
                }
            }
            for (int f = 0; f < formulas.size(); ++f) {
                const Cell &c = cells.at(formulas.at(f));
                // Formulas calling a function in unknown are not placed, so they end as None.
                if (c.sheet < 0 || c.sheet >= usedSheets || usesAny(c.text, unknown))
                    continue;
                try {
                    doc.set_formula_cell(ixion::abs_address_t(c.sheet, c.row, c.col), formulaBody(c.text).toStdString());
                    placed[f] = true;
                } catch (const std::exception &) {
                    // A formula the engine cannot parse stays without a value.
                }
            }
            doc.calculate(0);
            for (int f = 0; f < formulas.size(); ++f) {
                Value &v = results[f];
                // Each result is cleared first so that nothing from an earlier attempt remains.
                v = Value{};
                if (!placed.at(f))
                    continue;
                const Cell &c = cells.at(formulas.at(f));
                try {
                    const ixion::formula_result r =
                        doc.get_cell_access(ixion::abs_address_t(c.sheet, c.row, c.col)).get_formula_result();
                    switch (r.get_type()) {
                    case ixion::formula_result::result_type::value:
                        v.kind = Value::Kind::Number;
                        v.number = r.get_value();
                        break;
                    case ixion::formula_result::result_type::string:
                        v.kind = Value::Kind::Text;
                        v.text = QString::fromStdString(r.get_string());
                        break;
                    case ixion::formula_result::result_type::error: {
                        const std::string_view name = ixion::get_formula_error_name(r.get_error());
                        // Only error names starting with "#" are kept; other errors, and matrix
                        // results, stay None.
                        if (!name.empty() && name.front() == '#') {
                            v.kind = Value::Kind::Error;
                            v.text = QString::fromUtf8(name.data(), qsizetype(name.size()));
                        }
                        break;
                    }
                    case ixion::formula_result::result_type::matrix:
                        break;
                    }
                } catch (const ixion::formula_error &e) {
                    const std::string_view name = ixion::get_formula_error_name(e.get_error());
                    if (!name.empty() && name.front() == '#') {
                        v.kind = Value::Kind::Error;
                        v.text = QString::fromUtf8(name.data(), qsizetype(name.size()));
                    }
                } catch (const std::exception &) {
                }
            }
            return results;
        } catch (const ixion::not_implemented_error &e) {
            const QString name = missingFunction(e.what());
            // A name that cannot be read, or one already left out, means retrying cannot help, so
            // the attempts end.
            if (name.isEmpty() || unknown.contains(name))
                break;
            unknown.insert(name);
        } catch (const std::exception &) {
            // Any other engine failure ends the attempts.
            break;
        }
    }
    // Reached only when the attempts end without a result, so every formula gets None.
    return QList<Value>(formulas.size());
}

} // namespace SheetFormulas
