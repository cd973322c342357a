// The express waybill window as a clerk uses it.

#include "KindFixture.h"

#include "base/IniFile.h"
#include "kinds/KindRules.h"
#include "bills/PrintRun.h"
#include "bills/BillDocument.h"
#include "print/PrintEngine.h"

#include <QCoreApplication>

namespace {

class Waybill : public KindFixture {};

// Ticking ckHandset2Phone appends a backslash and the mobile to the telephone, and unticking
// strips them again. With an empty telephone the mobile stands alone, and unticking then ticking
// again gives it only once.
TEST_F(Waybill, MobileMergesIntoTheReceiversTelephone)
{
    open<TfmCheckKDD>();
    set(QStringLiteral("zdskrDH"), QStringLiteral("0755-1234"));
    set(QStringLiteral("skrHandset"), QStringLiteral("13800000000"));
    tick(QStringLiteral("ckHandset2Phone"), true);
    EXPECT_EQ(s(text(QStringLiteral("zdskrDH"))), "0755-1234\\13800000000");
    tick(QStringLiteral("ckHandset2Phone"), false);
    EXPECT_EQ(s(text(QStringLiteral("zdskrDH"))), "0755-1234");
    // An empty telephone takes the mobile; ticking again adds nothing twice.
    set(QStringLiteral("zdskrDH"), QString());
    tick(QStringLiteral("ckHandset2Phone"), true);
    EXPECT_EQ(s(text(QStringLiteral("zdskrDH"))), "13800000000");
    tick(QStringLiteral("ckHandset2Phone"), false);
    tick(QStringLiteral("ckHandset2Phone"), true);
    EXPECT_EQ(s(text(QStringLiteral("zdskrDH"))), "13800000000");
}

// While the field is entered it holds what was typed; after exit it holds the rendering. Worked:
// 123.5 becomes 零零壹贰叁伍零. 123456.7 overflows the five integer digits and shows the limit text, yet
// switching to the figures format shows 123456.7 again, so the typed value is kept apart from what
// is shown.
TEST_F(Waybill, CapitalsFieldShowsTheTypedAmountInTheChosenFormat)
{
    auto &w = open<TfmCheckKDD>();
    ctl<QComboBox>(QStringLiteral("cfgJEDXFormat"))->setCurrentText(QStringLiteral("00000.00  限万位到分"));
    set(QStringLiteral("zdJEDX1"), QStringLiteral("123.5"));
    w.zdJEDX1Exit();
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "零零壹贰叁伍零");
    // The bill prints what the field shows.
    EXPECT_EQ(s(w.document().value(QStringLiteral("zdJEDX1"))), "零零壹贰叁伍零");
    // Entering the field shows the typed amount again.
    w.zdJEDX1Enter();
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "123.5");

    set(QStringLiteral("zdJEDX1"), QStringLiteral("123456.7"));
    w.zdJEDX1Exit();
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "超出位数限制");
    // Another format re-renders what was typed.
    ctl<QComboBox>(QStringLiteral("cfgJEDXFormat"))->setCurrentText(WaybillRules::FiguresFormat);
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "123456.7");

    ctl<QComboBox>(QStringLiteral("cfgJEDXFormat"))->setCurrentText(QStringLiteral("00000.00  限万位到分"));
    // Cleared so that the last prompt is the one raised by the bad amount.
    prompts.shown.clear();
    set(QStringLiteral("zdJEDX1"), QStringLiteral("1.2.3"));
    w.zdJEDX1Exit();
    EXPECT_EQ(prompts.lastMessage(), WaybillRules::NotNumberMessage);
    // A refused amount leaves the field empty.
    EXPECT_TRUE(text(QStringLiteral("zdJEDX1")).isEmpty());

    // A reopened waybill keeps its capitals when the clerk passes through.
    set(QStringLiteral("zdJEDX1"), QStringLiteral("29"));
    w.zdJEDX1Exit();
    ASSERT_TRUE(form->save());
    const qint64 id = form->saveState().billId();
    // A new bill with a different amount is typed, so the reopen must replace it.
    form->btNewCheckClick();
    set(QStringLiteral("zdJEDX1"), QStringLiteral("5"));
    w.zdJEDX1Exit();
    // The template name is empty; the id finds the stored waybill.
    form->BrowseOldCheck(QString(), QString::number(id));
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "零零零贰玖零零");
    prompts.shown.clear();
    // No typed amount survives the reopen. Passing through the field and then switching format
    // must therefore leave the stored capitals as they are and raise no prompt.
    w.zdJEDX1Enter();
    w.zdJEDX1Exit();
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "零零零贰玖零零");
    ctl<QComboBox>(QStringLiteral("cfgJEDXFormat"))->setCurrentText(WaybillRules::CapitalsFormat);
    EXPECT_EQ(s(text(QStringLiteral("zdJEDX1"))), "零零零贰玖零零");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// The clerk asks for 60 copies, which gives one document of one page with a copy count of 50. The
// lower-level sequence PrintPrepare, PrinterTransBegin, SendCheckToPrinter and PrinterTransEnd,
// called in that order with 80 copies, ends a second document that is also held to 50.
TEST_F(Waybill, RepeatPrintIsCappedAtFiftyCopiesInOneJob)
{
    open<TfmCheckKDD>();
    set(QStringLiteral("zdSKR"), QStringLiteral("收件公司"));
    // The scripted prompter's answer to the copies question.
    prompts.values << QStringLiteral("60");
    form->btMultiPrintFClick();
    EXPECT_EQ(device.documentsEnded, 1);
    EXPECT_EQ(device.lastDocumentCopies, 50);
    EXPECT_EQ(device.pagesInLastDocument, 1);
    EXPECT_TRUE(device.textStrings().contains(QStringLiteral("收件公司")));

    // The print sequence other windows drive is capped the same way.
    ASSERT_TRUE(form->PrintPrepare());
    form->PrinterTransBegin(80);
    form->SendCheckToPrinter();
    form->PrinterTransEnd();
    EXPECT_EQ(device.documentsEnded, 2);
    EXPECT_EQ(device.lastDocumentCopies, 50);
}

// Until a receiver is chosen, the receiver field holds the kind's payee prompt, which must not
// print. ckPrintSJROnly keeps the sender off the paper, and cfgWantPrintRQ decides whether the
// fixture's date, 10 May 2026, prints.
TEST_F(Waybill, ReceiverPromptAndHiddenSidesStayOffThePaper)
{
    open<TfmCheckKDD>();
    // The template shows the receiver's prompt until a receiver is chosen.
    EXPECT_EQ(s(text(QStringLiteral("zdSKR"))), s(waybillKind().payeePrompt));
    set(QStringLiteral("zdHKR"), QStringLiteral("寄件公司"));
    tick(QStringLiteral("ckPrintSJROnly"), true);
    ASSERT_TRUE(form->btPrint1Click());
    const QStringList printed = device.textStrings();
    EXPECT_FALSE(printed.contains(waybillKind().payeePrompt));
    EXPECT_FALSE(printed.contains(QStringLiteral("寄件公司")));
    // Unticked, the sender prints again; unticking 打印日期 keeps the date off.
    tick(QStringLiteral("ckPrintSJROnly"), false);
    tick(QStringLiteral("cfgWantPrintRQ"), false);
    // Cleared so that each print is checked on its own texts.
    device.clear();
    ASSERT_TRUE(form->btPrint1Click());
    EXPECT_TRUE(device.textStrings().contains(QStringLiteral("寄件公司")));
    EXPECT_FALSE(device.textStrings().contains(QStringLiteral("2026")));
    tick(QStringLiteral("cfgWantPrintRQ"), true);
    device.clear();
    ASSERT_TRUE(form->btPrint1Click());
    EXPECT_TRUE(device.textStrings().contains(QStringLiteral("2026")));
    EXPECT_TRUE(device.textStrings().contains(QStringLiteral("05")));
}

// A row stored directly with 流水号 7 is reopened by id. Saving updates that same row and returns id
// 7 rather than adding a row. A new bill then resets the title to the -1 id and clears the fields.
TEST_F(Waybill, ReopenedBillIsTitledByItsNumber)
{
    services.db().exec(QStringLiteral("insert into DataKDDTable (流水号, 收件单位, 收件联系人) values (7, '收件公司', '李华')"));
    open<TfmCheckKDD>();
    form->BrowseOldCheck(QString(), QStringLiteral("7"));
    EXPECT_EQ(s(form->windowTitle()), "历史快递单查看（流水号为：7)");
    EXPECT_EQ(s(text(QStringLiteral("zdSKR"))), "收件公司");
    // A reopened waybill updates its row.
    set(QStringLiteral("zdSKRLXR"), QStringLiteral("王五"));
    ASSERT_TRUE(form->save());
    EXPECT_EQ(form->saveState().billId(), 7);
    EXPECT_EQ(s(row(7).value(QStringLiteral("收件联系人"))), "王五");
    form->btNewCheckClick();
    EXPECT_EQ(s(form->windowTitle()), "新快递单-ID=-1");
    EXPECT_TRUE(text(QStringLiteral("zdSKR")).isEmpty());
}

// The person is stored under quick code YBKJ. Typing that code into the receiver field and looking
// it up fills each receiver control from the matching record.
TEST_F(Waybill, SenderAndReceiverComeFromTheAddressBook)
{
    TPerson p;
    p.fullName = QStringLiteral("样本科技有限公司");
    p.quickCode = QStringLiteral("YBKJ");
    p.contact = QStringLiteral("李华");
    p.province = QStringLiteral("广东省");
    p.city = QStringLiteral("广州市");
    p.district = QStringLiteral("天河区");
    p.address = QStringLiteral("科韵路十六号");
    p.phone = QStringLiteral("020-66668888");
    p.mobile = QStringLiteral("13900000002");
    p.country = QStringLiteral("中国");
    p.postcode = QStringLiteral("510665");
    p.companyType = PersonText::Customer;
    services.persons().storePerson(p);
    auto &w = open<TfmCheckKDD>();
    set(QStringLiteral("zdSKR"), QStringLiteral("YBKJ"));
    ASSERT_TRUE(w.lookUpReceiver());
    for (const auto &[item, value] : QList<QPair<QString, QString>>{{"zdSKR", p.fullName}, {"zdSKRLXR", p.contact},
                                                                    {"zdSKRS", p.province}, {"zdSKRXS", p.city},
                                                                    {"edtSJRTown", p.district}, {"zdSkrDZ", p.address},
                                                                    {"zdskrDH", p.phone}, {"skrHandset", p.mobile},
                                                                    {"edtCountryDest", p.country}, {"zdSKRYB", p.postcode}})
        EXPECT_EQ(s(text(item)), s(value)) << s(item);
    // 目的站=城市 follows the receiver's city.
    tick(QStringLiteral("cfgDestSiteIsCity"), true);
    // With the box ticked, cbDestSite follows zdSKRXS, including later edits to the city.
    EXPECT_EQ(s(text(QStringLiteral("cbDestSite"))), "广州市");
    set(QStringLiteral("zdSKRXS"), QStringLiteral("深圳市"));
    EXPECT_EQ(s(text(QStringLiteral("cbDestSite"))), "深圳市");
    // "存收件人" hands the receiver on as a customer.
    form->btSaveSKRenClick();
    // The offered person takes the form's current values, so the edited city 深圳市 is what is
    // offered.
    ASSERT_TRUE(offered);
    EXPECT_EQ(s(offered->fullName), s(p.fullName));
    EXPECT_EQ(s(offered->city), "深圳市");
    EXPECT_EQ(s(offered->companyType), "往来单位");
    // No record clears the side.
    form->setReceiver(nullptr);
    // A null record clears the receiver's address along with the side.
    EXPECT_TRUE(text(QStringLiteral("zdSkrDZ")).isEmpty());
}

// The batch buttons are shown by default but disabled when no batch or address window is
// registered. Writing HideWaybillBatch=1 to the user ini's Config section hides them in the next
// window that open() builds.
TEST_F(Waybill, BatchButtonsShowUnlessTheOfficeHidesThem)
{
    open<TfmCheckKDD>();
    EXPECT_FALSE(ctl(QStringLiteral("btMultiPrintS"))->isHidden());
    EXPECT_FALSE(ctl(QStringLiteral("btMultiPrintF"))->isHidden());
    // Without a batch or address window registered, their buttons do nothing.
    EXPECT_FALSE(ctl(QStringLiteral("btMultiPrintS"))->isEnabled());
    EXPECT_FALSE(ctl(QStringLiteral("btPaste"))->isEnabled());

    services.config().userIni().writeString(QStringLiteral("Config"), QStringLiteral("HideWaybillBatch"),
                                            QStringLiteral("1"));
    open<TfmCheckKDD>();
    EXPECT_TRUE(ctl(QStringLiteral("btMultiPrintS"))->isHidden());
    EXPECT_TRUE(ctl(QStringLiteral("btMultiPrintF"))->isHidden());
}

// Prints a cheque and then a waybill through one engine. The cheque sets the context's currency
// code to ￥. The waybill's print must leave the code empty, even with a text item whose value is
// ￥, so no code carries over from the earlier bill.
TEST_F(Waybill, PrintLeavesNoCurrencyCodeOfAnEarlierBill)
{
    DbConnection &db = services.db();
    PrintEngine engine(db, &services.config());
    RecordingDevice dev;
    PrintRun runner(engine, dev);
    PrintPrepareRequest request;

    BillDocument cheque(chequeKind());
    TemplateSettings zp;
    zp.templateId = services.catalog().loadDefaultCheckTypeId(chequeKind().kindName);
    // The lookup answers every currency name with ￥.
    cheque.applyTemplate(zp, [](const QString &) { return QStringLiteral("￥"); });
    cheque.commitAmount(QStringLiteral("12.5"));
    ASSERT_TRUE(runner.print({&cheque}, request).printed);
    EXPECT_EQ(s(engine.context().billMoneyCode), "￥");

    BillDocument waybill(waybillKind());
    TemplateSettings kdd;
    kdd.templateId = services.catalog().loadDefaultCheckTypeId(waybillKind().kindName);
    waybill.applyTemplate(kdd, [](const QString &) { return QStringLiteral("￥"); });
    // A waybill item that reads like the code is printed where it stands.
    waybill.setValue(QStringLiteral("zdTxt1"), QStringLiteral("￥"));
    ASSERT_TRUE(runner.print({&waybill}, request).printed);
    EXPECT_TRUE(engine.context().billMoneyCode.isEmpty());
}

} // namespace

namespace {

// A waybill with nothing typed closes without a question. Once a sender is typed, closing asks
// whether to save: Cancel keeps the window and its text, and No lets it close.
TEST_F(Waybill, AFilledWaybillAsksOnClosingAndCancelKeepsIt)
{
    open<TfmCheckKDD>();
    EXPECT_TRUE(form->close()) << "a waybill nothing was typed into closes without a question";
    EXPECT_TRUE(prompts.shown.isEmpty());

    open<TfmCheckKDD>();
    set(QStringLiteral("zdHKR"), QStringLiteral("寄件公司")); // a sender only, no receiver yet
    // The scripted answer to the save question.
    prompts.choices = {PromptChoice::Cancel};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(s(prompts.shown.first().text), "是否保存该快递单？");
    EXPECT_EQ(s(prompts.shown.first().caption), "关闭快递单");
    EXPECT_EQ(s(text(QStringLiteral("zdHKR"))), "寄件公司");
    prompts.choices = {PromptChoice::No};
    EXPECT_TRUE(form->close());
}

} // namespace
