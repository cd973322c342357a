#pragma once

// Formula cells a workbook holds without their result (files written by
// scripts keep only the formula): computed with the ixion formula engine
// over the sheet's cells, as a spreadsheet program would when it opens them.

#include <QList>
#include <QString>
#include <QStringList>

namespace SheetFormulas {

enum class Syntax { ExcelA1, ExcelR1C1, OpenFormula };

struct Cell {
    enum class Kind { Number, Text, Boolean, Formula };
    int sheet = 0;
    int row = 0; // 0-based
    int col = 0;
    Kind kind = Kind::Number;
    double number = 0;
    QString text; // the string, or the formula (a leading "=" or "of:=" is dropped)
};

struct Value {
    enum class Kind { None, Number, Text, Error };
    Kind kind = Kind::None; // None: the engine could not compute it
    double number = 0;
    QString text; // the string, or the error's text ("#DIV/0!")
};

// The results of the formula cells among cells, in their order. Formulas
// that use a function the engine does not know get Kind::None; so do all
// when the engine fails.
QList<Value> compute(const QStringList &sheetNames, const QList<Cell> &cells, Syntax syntax);

} // namespace SheetFormulas
