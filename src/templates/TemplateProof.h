#pragma once

// A proof sheet of a template: its picture with every item's sample value
// (NameDict.CtlData, or the layout's initial value) drawn where the printer
// would put it, scaled from 0.1 mm to the picture, and the screen boxes of the
// input controls outlined. What a reviewer looks at to see that print and
// screen positions fit the boxes of the form.

#include <QImage>
#include <QString>

class DbConnection;

namespace TemplateProof {

// imageDir: the folder holding the template pictures (with or without a
// trailing '/'). A missing picture gives a blank sheet of the template's
// size. Raises DbError when the template does not exist.
QImage drawProofSheet(DbConnection &db, int templateId, const QString &imageDir);

} // namespace TemplateProof
