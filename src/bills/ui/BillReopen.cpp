/*
 * Resolves a bill kind by name, asks the frame host for that kind's bill window, and has the check
 * form read the stored bill back into it.
 */
#include "bills/ui/BillReopen.h"

#include "bills/BillKind.h"
#include "bills/ui/BillFormHost.h"
#include "bills/ui/CheckForm.h"

QWidget *reopenStoredBill(const QString &kindName, const QString &lastName, qint64 billId)
{
    const BillKind *kind = billKindByName(kindName);
    BillFormHost *host = billFormHost();
    if (!kind || !host)
        return nullptr;
    auto *form = qobject_cast<TfmCheckForm *>(host->billWindow(kind->typeCode));
    if (!form)
        return nullptr;
    form->BrowseOldCheck(lastName, QString::number(billId));
    return form;
}
