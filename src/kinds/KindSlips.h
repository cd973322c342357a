#pragma once

// The kind descriptions of the deposit slip, the wire transfer, the cash
// payment slip and the custom bill. They differ from the cheque in their
// items, their history columns and a few flags; their windows add the
// small overrides (amount formats, stub copies, date forms).

#include "kinds/BillKind.h"

// 进账单
const BillKind &depositSlipKind();
// 电汇单
const BillKind &wireTransferKind();
// 缴款单 (the menu says "现金缴款单")
const BillKind &cashSlipKind();
// 定制单
const BillKind &customBillKind();

namespace SlipKindParts {
// The eleven stub cells (cgYY .. cgF), in the order of amountCellNames().
const QStringList &stubCellNames();
// The eleven capital digit cells of the custom bill (zdDXYY .. zdDXF).
const QStringList &capitalCellNames();
// The options these kinds remember: capitals in the date, 人民币 in the
// capital amount and the two-digit year.
QList<RememberedBox> rememberedOptions();
// Columns every history table has: template, option boxes, number, remark,
// currency, amount (the figures as shown), date of issue and the free fields.
QList<BillColumn> commonColumns();
} // namespace SlipKindParts
