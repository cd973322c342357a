/*
 * Holds one bill's items in a map keyed by upper-cased name, with a separate list that keeps their
 * first-seen order and spelling. Changes ripple outward through setValue and setChecked: stub
 * mirrors, box groups and hiding boxes react, and the amount or date is re-rendered. applyTemplate
 * seeds layout visibility, option boxes, remembered values, currency and date from a template.
 * commitAmount checks an entered amount and spreads it over figures, capitals and cells by the
 * kind's amount style, and renderDate writes the date items by the kind's date style. toRow and
 * fromRow map items to and from stored columns by each column's transform, and findControl reports
 * an item's state for printing.
 */
#include "bills/BillDocument.h"

#include "kinds/DueDate.h"
#include "kinds/ItemNames.h"
#include "kinds/KindRules.h"
#include "kinds/KindSlips.h"
#include "base/Functions.h"

#include <QDateTime>
#include <QScopeGuard>

#include <algorithm>

namespace {

// A stored amount is figures, perhaps after a money code ("USD1,234.50"). A
// text without a single digit in it ("nan", an emoji) cannot be one the
// window wrote.
bool storedAmountReadable(const QString &text)
{
    // A blank text passes, standing for no stored amount, as does any text from which
    // normalizeDigits keeps something; fromRow hands only passing texts to commitAmount and
    // reports the rest.
    return text.trimmed().isEmpty() || !normalizeDigits(text).isEmpty();
}

const QString kEntry = ::Item::AmountEntry;
const QString kDatePicker = ::Item::DatePicker;
const QString kMoneyBox = Option::Currency;
const QString kDefaultMoney = Option::DefaultCurrency;
// Used both to write the issue date and time into rows in toRow and to read them back in
// dateFromStored and fromRow; its 19 characters match the left(19) cuts there.
const QString kDateStored = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDateFormatBox = QStringLiteral("cfgDateFormat");
// The remittance's amount parts and totals.
const QStringList &remittanceParts()
{
    // The order matters: renderParts pairs these names by index with the parts that
    // RemittanceRules::amountsFor returns.
    static const QStringList names = {QStringLiteral("XIANHJE"), QStringLiteral("GOUHJE"), QStringLiteral("QITAJE")};
    return names;
}

// Options whose change re-renders the amount, and the date.
const QStringList &amountOptions()
{
    // Held upper-case because setChecked looks its upper-cased box name up in this list.
    static const QStringList names = {QStringLiteral("CFGNOPRTSHEEP"), QStringLiteral("CFGJEDXRMBCHECKED"),
                                      QStringLiteral("CFGJEDXWITHMONEYNAME"), QStringLiteral("CFGJEXXWITHMONEYCODE"),
                                      QStringLiteral("CFGJEDXYUAN")};
    return names;
}
const QStringList &dateOptions()
{
    // Compared the same way as amountOptions, against the upper-cased box name in setChecked.
    static const QStringList names = {QStringLiteral("CFGDATECHINESE"), QStringLiteral("CFGMINIYEAR")};
    return names;
}

QDate dateFromStored(const QString &text)
{
    // Tries the full date and time first; a row with only a date, or with a time that does not
    // parse, falls back to the first ten characters. If neither parses, the date is invalid and
    // fromRow treats it as no date.
    QDate d = QDateTime::fromString(text.left(19), kDateStored).date();
    if (!d.isValid())
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

// Everything kind-specific (columns, groups, hiding boxes, amount and date styles) is read from
// m_kind, and assign requires the other document to share this same m_kind object.
BillDocument::BillDocument(const BillKind &kind, QObject *parent) : QObject(parent), m_kind(kind) {}

void BillDocument::assign(const BillDocument &other)
{
    // Fields are copied member by member, with no valueChanged, checkedChanged or hiddenChanged
    // signal and no cascade re-run, so views of this document must refresh on their own.
    Q_ASSERT(&other.m_kind == &m_kind);
    if (&other == this)
        return;
    m_items = other.m_items;
    m_order = other.m_order;
    m_template = other.m_template;
    m_layoutShown = other.m_layoutShown;
    m_layoutKnown = other.m_layoutKnown;
    m_optionCaptions = other.m_optionCaptions;
    m_moneyName = other.m_moneyName;
    m_moneyCode = other.m_moneyCode;
    m_amount = other.m_amount;
    m_billId = other.m_billId;
    m_committedEntry = other.m_committedEntry;
    m_issueDate = other.m_issueDate;
    m_issueTime = other.m_issueTime;
}

// ================================================================ items

BillDocument::Item *BillDocument::find(const QString &item)
{
    // Keys are upper-cased, so names match in any case; "zdInComp" and "ZDINCOMP" find the same
    // item.
    const auto it = m_items.find(item.toUpper());
    return it == m_items.end() ? nullptr : &it.value();
}

const BillDocument::Item *BillDocument::find(const QString &item) const
{
    const auto it = m_items.constFind(item.toUpper());
    return it == m_items.cend() ? nullptr : &it.value();
}

BillDocument::Item &BillDocument::ensure(const QString &item, ItemType type)
{
    // An existing item is returned untouched, type included. A new one keeps the caller's spelling
    // as its name and in m_order, and that name is what the signals report, while the map key is
    // upper-cased.
    const QString key = item.toUpper();
    auto it = m_items.find(key);
    if (it == m_items.end()) {
        Item fresh;
        fresh.name = item;
        fresh.type = type;
        it = m_items.insert(key, fresh);
        m_order << item;
    }
    return it.value();
}

void BillDocument::declare(const QString &item, ItemType type, const QString &className)
{
    // Unlike ensure, this overwrites the type and class name of an existing item, so declaring an
    // item that setValue already created as Text gives it its real type.
    Item &i = ensure(item, type);
    i.type = type;
    i.className = className;
}

bool BillDocument::has(const QString &item) const
{
    return find(item) != nullptr;
}

QString BillDocument::value(const QString &item) const
{
    const Item *i = find(item);
    return i ? i->text : QString();
}

QStringList BillDocument::items() const
{
    // The list is in first-creation order, with each name spelled as it was first given.
    return m_order;
}

void BillDocument::setValue(const QString &item, const QString &text)
{
    // An unknown name is created as a Text item. Equal text returns at once, which also ends
    // recursion through the mirrors: a mirror that leads back here finds the text already set.
    Item &i = ensure(item, ItemType::Text);
    if (i.text == text)
        return;
    i.text = text;
    emit valueChanged(i.name);

    // Each mirror whose source matches copies the text to its target through setValue, so mirrors
    // can chain.
    for (const auto &mirror : m_kind.stubMirrors)
        if (mirror.first.compare(item, Qt::CaseInsensitive) == 0)
            setValue(mirror.second, text);

    // For remittance dates the date-format item drives the date text, so a change to it re-renders
    // the date.
    if (m_kind.dateStyle == DateStyle::Remittance && item.compare(kDateFormatBox, Qt::CaseInsensitive) == 0)
        renderDate();

    // The picker holds "yyyy-MM-dd". Only a valid date that differs from m_issueDate updates it
    // and re-renders; text that does not parse stays in the item but leaves m_issueDate as it was.
    if (item.compare(kDatePicker, Qt::CaseInsensitive) == 0) {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && d != m_issueDate) {
            m_issueDate = d;
            renderDate();
        }
    }
}

bool BillDocument::isChecked(const QString &item) const
{
    const Item *i = find(item);
    return i && i->checked;
}

void BillDocument::setChecked(const QString &item, bool checked)
{
    // An unknown name is created as a CheckBox. The no-change return also bounds the group
    // recursion below, because unticking a box that is already unticked stops here.
    Item &i = ensure(item, ItemType::CheckBox);
    if (i.checked == checked)
        return;
    i.checked = checked;
    emit checkedChanged(i.name);

    const QString key = item.toUpper();
    // The boxes of a group answer one question: ticking one unticks the others.
    if (checked)
        for (const BoxGroup &g : m_kind.boxGroups)
            if (std::any_of(g.boxes.begin(), g.boxes.end(), [&key](const GroupBox &b) { return b.box.toUpper() == key; }))
                for (const GroupBox &b : g.boxes)
                    if (b.box.toUpper() != key)
                        setChecked(b.box, false);
    // Hiding boxes are re-applied on every change, tick or untick, so the items they control
    // follow the box both ways.
    for (const HidingBox &box : m_kind.hiding)
        if (box.box.compare(key, Qt::CaseInsensitive) == 0)
            applyHidingBox(box);
    // key is the upper-cased name, which matches the upper-case option lists.
    if (amountOptions().contains(key))
        renderAmount();
    if (dateOptions().contains(key))
        renderDate();
}

bool BillDocument::isHidden(const QString &item) const
{
    const Item *i = find(item);
    // An explicit state wins, 1 for hidden and 0 for shown; a negative state means none was set.
    // Without one, an item is hidden only when the layout is known and does not list it, so an
    // unknown layout hides nothing.
    if (i && i->hidden >= 0)
        return i->hidden == 1;
    return m_layoutKnown && !m_layoutShown.contains(item.toUpper());
}

void BillDocument::setHidden(const QString &item, bool hidden)
{
    setHiddenState(item, hidden ? 1 : 0);
}

void BillDocument::setHiddenState(const QString &item, int state)
{
    Item &i = ensure(item, ItemType::Text);
    // The effective visibility is compared before and after, not the raw state, so turning a
    // layout-derived state into an equal explicit one emits nothing.
    const bool before = isHidden(item);
    i.hidden = state;
    if (isHidden(item) != before)
        emit hiddenChanged(i.name);
}

void BillDocument::applyHidingBox(const HidingBox &box)
{
    // hidesItems decides from the kind, the box and whether it is ticked if the controls should be
    // hidden.
    const bool hide = hidesItems(m_kind, box, isChecked(box.box));
    // Controls that are not yet items are skipped rather than created.
    for (const QString &name : box.controls) {
        if (!has(name))
            continue;
        // Unticked, the items get their layout's visibility back.
        if (hide)
            setHiddenState(name, 1);
        else
            setHiddenState(name, m_layoutKnown ? (m_layoutShown.contains(name.toUpper()) ? 0 : 1) : 0);
    }
}

// ================================================================ template

void BillDocument::setLayoutShown(const QSet<QString> &upperNames, bool known)
{
    // The names must be upper-case, because isHidden and findControl look them up with upper-cased
    // keys. Items are not re-evaluated here; applyTemplate re-applies the hiding boxes afterwards.
    m_layoutShown = upperNames;
    m_layoutKnown = known;
}

void BillDocument::setOptionBoxes(const QStringList &captions)
{
    m_optionCaptions = captions;
    // Caption n gets a check box named DEFCHECKn, and existing boxes keep their tick. Boxes past a
    // shorter new list are neither removed nor unticked.
    for (int n = 0; n < captions.size(); ++n)
        ensure(QStringLiteral("DEFCHECK%1").arg(n), ItemType::CheckBox);
}

QString BillDocument::optionTitles() const
{
    // Captions of ticked boxes are joined in caption order. For example, captions A, B and C with
    // boxes 0 and 2 ticked give "A,C".
    QStringList ticked;
    for (int n = 0; n < m_optionCaptions.size(); ++n)
        if (isChecked(QStringLiteral("DEFCHECK%1").arg(n)))
            ticked << m_optionCaptions.at(n);
    return ticked.join(u',');
}

void BillDocument::setOptionTitles(const QString &titles)
{
    // Empty titles untick every option box. Otherwise pieces are matched exactly, without
    // trimming, so "A, B" ticks A but not B.
    if (titles.isEmpty())
        for (int n = 0; n < m_optionCaptions.size(); ++n)
            setChecked(QStringLiteral("DEFCHECK%1").arg(n), false);
    // Boxes not named keep their state, as the window has always done.
    const QStringList pieces = titles.split(u',');
    for (int n = 0; n < m_optionCaptions.size(); ++n)
        if (pieces.contains(m_optionCaptions.at(n)))
            setChecked(QStringLiteral("DEFCHECK%1").arg(n), true);
}

void BillDocument::applyTemplate(const TemplateSettings &settings,
                                 const std::function<QString(const QString &)> &moneyCodeOf)
{
    // The order counts. Layout visibility comes first, so that unticked hiding boxes can restore
    // it. Remembered ticks and texts go through setChecked and setValue, so their cascades run.
    // Every hiding box is then re-applied, the currency is set, and the date is rendered last.
    m_template = settings;
    setLayoutShown(settings.shownItems, settings.layoutKnown);
    setOptionBoxes(settings.checkBoxs.trimmed().split(u','));
    for (const RememberedBox &r : m_kind.remembered) {
        const QString v = settings.configValue(r.name);
        // OnlyOne boxes are ticked only by a stored "1". Other boxes are ticked unless the stored
        // value is "0", so a missing value ticks them.
        setChecked(r.name, r.rule == RememberRule::OnlyOne ? v == QLatin1String("1") : v != QLatin1String("0"));
    }
    for (const RememberedText &r : m_kind.rememberedTexts) {
        const QString v = settings.configValue(r.name);
        // An empty stored text falls back to the kind's default text for that item.
        setValue(r.name, v.isEmpty() ? r.defaultText : v);
    }
    for (const HidingBox &box : m_kind.hiding)
        applyHidingBox(box);
    if (m_kind.amountStyle != AmountStyle::None) {
        // The remittance's currency is the template's remembered one, or 人民币.
        const QString money = settings.configValue(kDefaultMoney);
        const QString name = money.isEmpty() ? AmountText::Rmb : money;
        // Without a lookup function, the current money code is kept.
        setMoney(name, moneyCodeOf ? moneyCodeOf(name) : m_moneyCode);
    }
    renderDate();
}

// ================================================================ currency and amount

void BillDocument::setMoney(const QString &name, const QString &code)
{
    // An empty name becomes AmountText::Rmb. The currency item is always written, but the amount
    // is re-rendered only when the name or the code changed.
    const QString n = name.isEmpty() ? AmountText::Rmb : name;
    const bool changed = n != m_moneyName || code != m_moneyCode;
    m_moneyName = n;
    m_moneyCode = code;
    setValue(kMoneyBox, n);
    if (changed)
        renderAmount();
}

AmountCommit BillDocument::commitAmount(const QString &entryText)
{
    AmountCommit result;
    // Remittance bills do not use the single entry. Their parts are re-rendered, and renderParts'
    // message, which may be empty, is returned with no error set.
    if (m_kind.amountStyle == AmountStyle::Remittance) {
        // The entry serves one of the three parts; the window writes it back
        // there and the parts give the total.
        result.message = renderParts().first;
        return result;
    }
    // Digits are normalized before readAmount checks the text. On success m_amount is replaced and
    // the entry is rewritten only if needed, and m_committedEntry records the entry text for a
    // later refusal to restore.
    const QString text = normalizeDigits(entryText);
    const AmountValue v = readAmount(text);
    if (v.error != AmountError::None) {
        result.error = v.error;
        // The kind's own message replaces the generic one only for NotNumber errors.
        result.message = v.error == AmountError::NotNumber && !m_kind.amountNotNumberMessage.isEmpty()
                             ? m_kind.amountNotNumberMessage
                             : amountErrorMessage(v.error);
        if (m_kind.amountStyle == AmountStyle::Draft) {
            // A refused amount leaves no amount on the draft at all.
            clearAmount();
        } else {
            // The bill keeps its amount; the refused text does not linger in
            // the entry, where a save would store it.
            setValue(kEntry, m_committedEntry);
            showAmountValue(m_amount);
        }
        return result;
    }
    result.rounded = v.rounded;
    m_amount = v.value;
    // A zero empties the entry. A rounded value is rewritten with shortAmountText. A text changed
    // only by normalizing is replaced by the normalized text, and otherwise the entry stays
    // exactly as typed.
    if (v.value == 0)
        setValue(kEntry, QString());
    else if (v.rounded || text != entryText)
        setValue(kEntry, v.rounded ? shortAmountText(v.value) : text);
    m_committedEntry = value(kEntry);
    if (m_amount == 0 && m_kind.amountStyle == AmountStyle::Draft) {
        clearAmount();
        return result;
    }
    // Here spreadOverCells is used only for its overflow count, the digits that do not fit the
    // cells. showAmountValue calls it again to fill them.
    int overflow = 0;
    if (m_amount > 0)
        spreadOverCells(m_amount, m_moneyCode, isChecked(Option::NoSignInCells), &overflow);
    result.overflowDigits = overflow;
    showAmountValue(m_amount);
    return result;
}

void BillDocument::renderAmount()
{
    // Re-renders from the stored amount and currency without touching the entry; setMoney and the
    // amount options call it.
    if (m_kind.amountStyle == AmountStyle::None)
        return;
    if (m_kind.amountStyle == AmountStyle::Remittance) {
        renderParts();
        return;
    }
    if (m_amount == 0 && m_kind.amountStyle == AmountStyle::Draft) {
        clearAmount();
        return;
    }
    showAmountValue(m_amount);
}

QPair<QString, QString> BillDocument::renderParts()
{
    // Returns the message and caption from amountsFor, or an empty pair for other kinds.
    if (m_kind.amountStyle != AmountStyle::Remittance)
        return {};
    QStringList typed;
    for (const QString &part : remittanceParts())
        typed << value(part);
    const RemittanceRules::Amounts a = RemittanceRules::amountsFor(typed, m_moneyCode, m_moneyName);
    // A part item is written only if it exists already or has non-empty text, so absent parts are
    // not created blank. The totals below are always written.
    for (int i = 0; i < remittanceParts().size(); ++i)
        if (has(remittanceParts().at(i)) || !a.parts.at(i).isEmpty())
            setValue(remittanceParts().at(i), a.parts.at(i));
    setValue(QStringLiteral("TOTALJEXX"), a.totalFigures);
    setValue(QStringLiteral("TOTALJEDX"), a.totalCapitals);
    // The form names its currency.
    setValue(::Item::MoneyName, m_moneyName);
    return {a.message, a.caption};
}

void BillDocument::clearAmount()
{
    // m_committedEntry is cleared too, so a later refused amount restores an empty entry.
    m_amount = 0;
    m_committedEntry.clear();
    setValue(kEntry, QString());
    setValue(::Item::AmountCapitals, QString());
    for (const QString &n : amountCellNames())
        setValue(n, QString());
    setValue(::Item::StubAmountFigures, QString());
    setValue(::Item::AmountFigures, QString());
}

void BillDocument::showAmountValue(double amount)
{
    // The lambdas capture by reference. Each style writes its own set of items; None writes
    // nothing, and Remittance is handled by renderParts.
    const QString code = m_moneyCode;
    const bool noCode = isChecked(Option::NoSignInCells);
    const QStringList &faceCells = amountCellNames();
    // Fills every face cell and blanks those past the spread. When the amount is not positive, all
    // cells and both figures items are blanked.
    auto writeCells = [&] {
        const QStringList cells = amount > 0 ? spreadOverCells(amount, code, noCode) : QStringList();
        for (int i = 0; i < faceCells.size(); ++i)
            setValue(faceCells.at(i), i < cells.size() ? cells.at(i) : QString());
        if (!(amount > 0)) {
            setValue(::Item::StubAmountFigures, QString());
            setValue(::Item::AmountFigures, QString());
        }
    };
    // Copies face cell i to stub cell i, so the stub list must be at least as long as the face
    // list.
    auto copyCellsToStub = [&] {
        const QStringList &stubs = SlipKindParts::stubCellNames();
        for (int i = 0; i < faceCells.size(); ++i)
            setValue(stubs.at(i), value(faceCells.at(i)));
    };
    // The capitals of the slips: money name + capitals; "人民币" only when asked.
    auto slipCapitals = [&] {
        writeCells();
        if (amount == 0) {
            setValue(::Item::AmountCapitals, QString());
            return;
        }
        AmountOptions options;
        options.capitalsWithName = true;
        options.rmbInCapitals = isChecked(Option::RmbInCapitals);
        options.noCodeInCells = noCode;
        setValue(::Item::AmountCapitals, ::renderAmount(amount, m_moneyName, code, options).capitals);
    };

    switch (m_kind.amountStyle) {
    case AmountStyle::None:
    case AmountStyle::Remittance:
        return;
    // A zero blanks the capitals and, through writeCells, the cells and both figures items.
    // Otherwise three boxes decide whether the figures carry the code, whether the capitals carry
    // the name, and whether RMB appears.
    case AmountStyle::Cheque: {
        if (amount == 0) {
            setValue(::Item::AmountCapitals, QString());
            writeCells();
            return;
        }
        AmountOptions options;
        options.figuresWithCode = isChecked(Option::FiguresWithMoneyCode);
        options.capitalsWithName = isChecked(Option::CapitalsWithMoneyName);
        options.rmbInCapitals = isChecked(Option::RmbInCapitals);
        options.noCodeInCells = noCode;
        const AmountRendering r = ::renderAmount(amount, m_moneyName, code, options);
        setValue(::Item::AmountFigures, r.figures);
        setValue(::Item::StubAmountFigures, r.figures);
        writeCells();
        setValue(::Item::AmountCapitals, r.capitals);
        return;
    }
    case AmountStyle::Draft: {
        // Figures come from formatAmount(false, …). Capitals come from getChineseAmount, prefixed
        // with the money name for any currency other than AmountText::Rmb, with 元 swapped for 圆
        // when YuanAsFormal is ticked.
        setValue(::Item::AmountFigures, formatAmount(false, amount));
        QString capitals = getChineseAmount(amount);
        if (m_moneyName != AmountText::Rmb)
            capitals = m_moneyName + capitals;
        if (isChecked(Option::YuanAsFormal))
            capitals.replace(u'元', u'圆');
        writeCells();
        // Kept as the paper forms have it: with this box ticked a draft in
        // another currency reads "人民币" + its currency name + the capitals.
        if (isChecked(Option::RmbInCapitals) && !capitals.isEmpty()
            && !capitals.startsWith(AmountText::Rmb))
            capitals.prepend(AmountText::Rmb);
        setValue(::Item::AmountCapitals, capitals);
        return;
    }
    case AmountStyle::DepositSlip: {
        slipCapitals();
        // A zero shows "0.00" on face and stub. Otherwise the code is followed by
        // formatAmount(true, …), and the stub cells copy the face cells.
        const QString figures = amount == 0 ? QStringLiteral("0.00") : code + formatAmount(true, amount);
        setValue(::Item::AmountFigures, figures);
        setValue(::Item::StubAmountFigures, figures);
        copyCellsToStub();
        return;
    }
    case AmountStyle::WireTransfer: {
        slipCapitals();
        // The face figures carry no code and the stub figures do; a zero blanks both.
        const QString figures = amount == 0 ? QString() : formatAmount(false, amount);
        setValue(::Item::AmountFigures, figures);
        setValue(::Item::StubAmountFigures, figures.isEmpty() ? QString() : code + figures);
        copyCellsToStub();
        return;
    }
    case AmountStyle::CashSlip:
        slipCapitals();
        setValue(::Item::AmountFigures, amount == 0 ? QString() : code + formatAmount(true, amount));
        // The currency item is re-written only for a non-zero amount.
        if (amount != 0)
            setValue(::Item::MoneyName, m_moneyName);
        return;
    case AmountStyle::CustomBill: {
        slipCapitals();
        setValue(::Item::AmountFigures, amount == 0 ? QString() : formatAmount(false, amount));
        // Nine integer places and two decimals, leading places as "零".
        const QString digits = amount == 0 ? QString() : getChineseAmountDigits(amount, 9, QStringLiteral(".00"));
        const QStringList &cells = SlipKindParts::capitalCellNames();
        for (int i = 0; i < cells.size(); ++i)
            setValue(cells.at(i), digits.size() == cells.size() ? QString(digits.at(i)) : QString());
        return;
    }
    }
}

// ================================================================ date

void BillDocument::setIssueDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // The date goes through the picker item, so the item and m_issueDate stay together. setValue
    // renders only when the date differs, so an equal date is rendered here, for example after
    // fromRow changed m_issueTime.
    setValue(kDatePicker, date.toString(QStringLiteral("yyyy-MM-dd")));
    if (date == m_issueDate)
        renderDate();
}

void BillDocument::setIssueTime(const QTime &time)
{
    // Only remittance dates carry a time. Seconds are dropped, so setting a time within the same
    // minute does nothing.
    if (m_kind.dateStyle != DateStyle::Remittance || !time.isValid())
        return;
    const QTime minute(time.hour(), time.minute());
    if (minute == m_issueTime)
        return;
    m_issueTime = minute;
    renderDate();
}

void BillDocument::renderDate()
{
    // With no date style, or no valid date, every date item keeps its text.
    if (m_kind.dateStyle == DateStyle::None || !m_issueDate.isValid())
        return;
    if (m_kind.dateStyle == DateStyle::Waybill) {
        // Waybill dates are always numeric, with a four-digit year and two-digit month and day.
        setValue(::Item::IssueYear, m_issueDate.toString(QStringLiteral("yyyy")));
        setValue(::Item::IssueMonth, m_issueDate.toString(QStringLiteral("MM")));
        setValue(::Item::IssueDay, m_issueDate.toString(QStringLiteral("dd")));
        return;
    }
    if (m_kind.dateStyle == DateStyle::Remittance) {
        // An empty format item falls back to RemittanceRules::DefaultDateFormat.
        const QString format = value(kDateFormatBox);
        setValue(::Item::IssueDate, RemittanceRules::dateText(QDateTime(m_issueDate, m_issueTime),
                                                             format.isEmpty() ? RemittanceRules::DefaultDateFormat
                                                                              : format));
        return;
    }
    // The year is cut to its third and fourth characters only for non-Cheque styles and only when
    // the date is not in capitals.
    const DateRendering d = ::renderDate(m_issueDate, isChecked(Option::DateInCapitals));
    QString year = d.year;
    if (m_kind.dateStyle != DateStyle::Cheque && isChecked(Option::TwoDigitYear)
        && !isChecked(Option::DateInCapitals))
        year = year.mid(2, 2);
    setValue(::Item::IssueYear, year);
    setValue(::Item::IssueMonth, d.month);
    setValue(::Item::IssueDay, d.day);
    switch (m_kind.dateStyle) {
    case DateStyle::DepositSlip:
        // The stub repeats the face as shown (the kind's stub copies).
        break;
    case DateStyle::WireTransfer:
        // Wire-transfer stubs always get numeric parts, plus a joined text with 年, 月 and 日 after
        // the parts, whatever the capitals option says.
        setValue(::Item::StubYear, m_issueDate.toString(QStringLiteral("yyyy")));
        setValue(::Item::StubMonth, m_issueDate.toString(QStringLiteral("MM")));
        setValue(::Item::StubDay, m_issueDate.toString(QStringLiteral("dd")));
        setValue(::Item::StubDate, m_issueDate.toString(QStringLiteral("yyyy")) + QStringLiteral("年")
                                                    + m_issueDate.toString(QStringLiteral("MM")) + QStringLiteral("月")
                                                    + m_issueDate.toString(QStringLiteral("dd")) + QStringLiteral("日"));
        break;
    default:
        setValue(::Item::StubYear, d.stubYear);
        setValue(::Item::StubMonth, d.stubMonth);
        setValue(::Item::StubDay, d.stubDay);
        break;
    }
    // The full date is written after all of its parts.
    setValue(::Item::IssueDate, d.full);
}

// ================================================================ rows

QList<QPair<QString, QVariant>> BillDocument::toRow(QStringList *problems) const
{
    // Pairs are built in the kind's column order. Columns flagged onlyWhenVisible are skipped when
    // their item is missing or hidden, Status is skipped when the kind writes none, and Custom
    // columns other than the due date are skipped. problems may be null.
    QList<QPair<QString, QVariant>> values;
    for (const BillColumn &c : m_kind.columns) {
        if (c.onlyWhenVisible && (!has(c.control) || isHidden(c.control)))
            continue;
        QString v;
        switch (c.transform) {
        case ColumnTransform::Text:
        case ColumnTransform::Money:
        case ColumnTransform::Amount:
            v = value(c.control);
            break;
        case ColumnTransform::Number:
            v = normalizeDigits(value(c.control));
            break;
        // A group answers either its caption column or its value column; for the value column the
        // ticked box's value item is read. If several groups share a column, the last one with a
        // ticked box sets v, and no ticked box leaves it empty.
        case ColumnTransform::Group:
            // The first ticked box of the group answers for it.
            for (const BoxGroup &g : m_kind.boxGroups) {
                const bool isValue = g.valueColumn == c.column;
                if (g.column != c.column && !isValue)
                    continue;
                for (const GroupBox &b : g.boxes)
                    if (isChecked(b.box)) {
                        v = isValue ? value(b.valueItem) : b.caption;
                        break;
                    }
            }
            break;
        case ColumnTransform::TemplateName:
            v = m_template.lastName;
            break;
        case ColumnTransform::OptionTitles:
            v = optionTitles();
            break;
        case ColumnTransform::Date:
            // The date is stored with its time. An invalid date stores an empty text, which
            // dateFromStored later reads as no date.
            if (m_issueDate.isValid())
                v = QDateTime(m_issueDate, m_issueTime).toString(kDateStored);
            break;
        case ColumnTransform::Payee:
            v = value(c.control);
            // Text still equal to the payee prompt is stored as empty.
            if (v == m_kind.payeePrompt)
                v.clear();
            break;
        case ColumnTransform::Status:
            if (!m_kind.writesStatus)
                continue;
            v = BillStatus::Used;
            break;
        case ColumnTransform::Custom:
            if (c.column == QStringLiteral("到期日期")) {
                QString error;
                // Whatever forStore returns is still written to the column, so the due date stored
                // earlier is replaced, and any error is added to problems when the list is given.
                v = DueDate::forStore(value(c.control), &error);
                // The rest of the bill is saved either way; a stale due date
                // from an earlier save must not stay behind.
                if (!error.isEmpty() && problems)
                    *problems << QStringLiteral("到期日期保存失败,可能影响到期提醒,") + error;
                break;
            }
            continue;
        }
        values.append({c.column, v});
    }
    return values;
}

QStringList BillDocument::fromRow(const BillRow &row, const std::function<QString(const QString &)> &moneyCodeOf)
{
    QStringList messages;
    bool idOk = false;
    // A missing, non-numeric or non-positive "流水号" gives -1.
    const qint64 id = row.value(QStringLiteral("流水号")).toLongLong(&idOk);
    m_billId = idOk && id > 0 ? id : -1;
    // Columns go through the normal setters in the kind's order, so cascades run. renderAmount
    // re-renders when the currency changes, wherever the Money column sits.
    for (const BillColumn &c : m_kind.columns) {
        const QString v = row.value(c.column);
        switch (c.transform) {
        case ColumnTransform::TemplateName:
        case ColumnTransform::Status:
        case ColumnTransform::Custom:
            break;
        case ColumnTransform::OptionTitles:
            setOptionTitles(v);
            break;
        case ColumnTransform::Money: {
            const QString name = v.isEmpty() ? AmountText::Rmb : v;
            setMoney(name, moneyCodeOf ? moneyCodeOf(name) : m_moneyCode);
            break;
        }
        case ColumnTransform::Amount: {
            // An unreadable stored amount leaves the entry and the amount as they were and only
            // adds a message.
            if (!storedAmountReadable(v)) {
                // The window refuses such an amount; it never reads it as
                // no amount at all.
                messages << (m_kind.amountNotNumberMessage.isEmpty() ? amountErrorMessage(AmountError::NotNumber)
                                                                     : m_kind.amountNotNumberMessage);
                break;
            }
            // The stored text goes into the entry first, so a commit that needs no rewrite leaves
            // the entry exactly as stored.
            setValue(kEntry, v);
            const AmountCommit commit = commitAmount(v);
            if (!commit.message.isEmpty())
                messages << commit.message;
            break;
        }
        case ColumnTransform::Date: {
            const QDate d = dateFromStored(v);
            if (m_kind.dateStyle == DateStyle::Remittance) {
                // Rows stored before the time was kept read as midnight.
                const QTime t = QDateTime::fromString(v.left(19), kDateStored).time();
                // The time is read only for remittance dates. When the date is invalid, renderDate
                // still runs, so a changed time shows on any date already set.
                m_issueTime = t.isValid() ? QTime(t.hour(), t.minute()) : QTime(0, 0);
            }
            if (d.isValid())
                setIssueDate(d);
            else
                renderDate();
            break;
        }
        case ColumnTransform::Payee:
        case ColumnTransform::Text:
        case ColumnTransform::Number:
            // A row stored before the date format was kept shows the default.
            setValue(c.control, v.isEmpty() && c.control.compare(kDateFormatBox, Qt::CaseInsensitive) == 0
                                    ? RemittanceRules::DefaultDateFormat
                                    : v);
            break;
        case ColumnTransform::Group:
            for (const BoxGroup &g : m_kind.boxGroups) {
                if (g.column == c.column) {
                    // One box answers; the others of the group are cleared.
                    bool found = false;
                    for (const GroupBox &b : g.boxes) {
                        // Only the first box whose caption equals v is ticked and every other box
                        // is unticked, so a value that matches no caption unticks the whole group.
                        const bool tick = !found && b.caption == v;
                        found = found || tick;
                        setChecked(b.box, tick);
                    }
                } else if (g.valueColumn == c.column) {
                    // The value goes to the first ticked box that has a value item, so a group's
                    // caption column must come before its value column for the right box to
                    // receive it.
                    for (const GroupBox &b : g.boxes)
                        if (isChecked(b.box) && !b.valueItem.isEmpty()) {
                            setValue(b.valueItem, v);
                            break;
                        }
                }
            }
            break;
        }
    }
    if (m_kind.amountStyle == AmountStyle::Remittance) {
        // Parts are re-rendered once every column is in, and any refusal message is reported.
        const QString refused = renderParts().first;
        if (!refused.isEmpty())
            messages << refused;
    }
    return messages;
}

// ================================================================ printing

BillControl BillDocument::findControl(const QString &itemName) const
{
    BillControl c;
    // Asked for every item of every page: the name is converted and looked
    // up once.
    const QString key = itemName.toUpper();
    // An unknown item returns a default BillControl.
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return c;
    const Item *i = &it.value();
    c.kind = i->type;
    // Same rule as isHidden, worked out inline with the upper-cased key reused.
    c.visible = i->hidden >= 0 ? i->hidden == 0 : !(m_layoutKnown && !m_layoutShown.contains(key));
    c.checked = i->checked;
    c.text = i->text;
    c.className = i->className;
    // The payee's prompt is no payee.
    if (!m_kind.payeePrompt.isEmpty() && i->text == m_kind.payeePrompt) {
        const auto payee = std::find_if(m_kind.columns.cbegin(), m_kind.columns.cend(), [](const BillColumn &col) {
            return col.transform == ColumnTransform::Payee;
        });
        // The text is cleared only for the kind's payee item, or for "zdInComp" when the kind has
        // no Payee column.
        const QString payeeItem = payee != m_kind.columns.cend() ? payee->control : QStringLiteral("zdInComp");
        if (itemName.compare(payeeItem, Qt::CaseInsensitive) == 0)
            c.text.clear();
    }
    return c;
}
