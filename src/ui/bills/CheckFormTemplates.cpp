// The bill window's template strip: template list and tabs, layouts, option boxes, remembered options.

#include "ui/bills/CheckForm.h"

#include "ui/bills/CheckFormParts.h"

#include "app/AppServices.h"
#include "db/ErrorDisplay.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "ui/bills/BillBinder.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Functions.h"
#include "base/Prompt.h"
#include "ui/common/WidgetPrompter.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace CheckFormParts;

// ================================================================ templates

void TfmCheckForm::reloadTypeNameList()
{
    // Quiet keeps the change handlers from reacting while the list is emptied and refilled. The
    // catalog's notes are shown afterwards.
    Quiet q(m_quiet);
    m_typeList->clear();
    m_typeList->addItems(m_services.catalog().loadCheckTypeLastNameList(m_kind.kindName));
    showNotes(m_services.catalog().takeNotes());
}

bool TfmCheckForm::setCurrentCheckType(const QString &lastName)
{
    Quiet q(m_quiet);
    // MatchFixedString matches the whole text without regard to case. On a miss, the list and tabs
    // are left as they were.
    const int index = m_typeList->findText(lastName, Qt::MatchFixedString);
    if (index < 0)
        return false;
    m_typeList->setCurrentIndex(index);
    selectTab(lastName);
    return true;
}

void TfmCheckForm::selectTab(const QString &lastName)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == lastName && m_tabs->currentIndex() != i) {
            // Signals are blocked so the tab change does not run tbcCheckTypeNameChange again.
            // When two tabs have the same text, the last one ends up current.
            QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(i);
        }
}

void TfmCheckForm::buildCommonBlocks()
{
    QSignalBlocker block(m_tabs);
    // The tab bar is rebuilt from scratch, with the configuration tab always added last.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (const QString &name : m_services.catalog().loadCommonTypeLastNameList(m_kind.kindName))
        m_tabs->addTab(name);
    showNotes(m_services.catalog().takeNotes());
    m_tabs->addTab(kConfigTab);
    updateCommandControls();
}

void TfmCheckForm::cbFirstTypeNameChange()
{
    m_state.edited();
    // The id is looked up from the kind name and the chosen template name. It is then published in
    // the services as the current template.
    m_formTemplateId = m_services.catalog().loadCheckTypeIDByFirstAndLastName(m_kind.kindName, m_typeList->currentText());
    initFormType();
    setJEXX(m_overlay->text());
    updateTitle();
    m_services.currentTemplateId = m_formTemplateId;
    selectTab(m_typeList->currentText());
}

void TfmCheckForm::initFormType()
{
    // The ini is reopened on every call, even when the template itself is already loaded.
    m_ini = m_services.config().OpenCheckInif(m_formTemplateId);
    setProperty("tag", m_formTemplateId);
    if (m_formTemplateId == m_loadedTemplateId)
        return;
    // The order matters: loadParam sets the option boxes, picture and size; the settings then fill
    // the values; the layouts then place the boxes.
    loadParam(m_formTemplateId);
    loadCheckBoxsConfig();
    applyLayouts();
    {
        Quiet q(m_quiet);
        for (const char *name : {"zdYT", "zdDef1", "zdDef2"})
            if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
                const QString text = c->currentText();
                c->clear();
                // Emptying the lists (while keeping their text) makes fillListOnEnter load them
                // again for this template, e.g. the template-specific custom lists.
                c->setCurrentText(text);
            }
    }
    // Recorded before the fit check and the templateApplied call, so a call made from them finds
    // the template already loaded and returns early.
    m_loadedTemplateId = m_formTemplateId;
    // Another template has other boxes: every value is measured again.
    checkFit();
    templateApplied();
}

void TfmCheckForm::reloadTemplate()
{
    // Zero matches no loaded template, so initFormType runs in full.
    m_loadedTemplateId = 0;
    initFormType();
}

void TfmCheckForm::loadParam(int templateId)
{
    std::optional<CheckTypeRecord> rec;
    try {
        rec = m_services.catalog().loadCheckTypeRecord(templateId);
    } catch (const DbError &) {
        return;
    }
    // A failed or missing record leaves the previous option boxes, picture and size.
    if (!rec)
        return;
    loadCheckBox(rec->checkBoxs);
    m_pictureWidth = rec->tWidthPx;
    m_pictureHeight = rec->tHeightPx;
    const QPixmap pix(m_services.runPath() + QStringLiteral("Image/") + rec->pictureFile());
    // An image that fails to load keeps the previous picture.
    if (!pix.isNull())
        m_image->setPixmap(pix);
    layoutWindow();
}

void TfmCheckForm::layoutWindow()
{
    const int w = m_pictureWidth;
    const int h = m_pictureHeight;
    m_picturePanel->resize(w, h + kOptionBarHeight);
    m_picture->setGeometry(0, 0, w, h);
    m_image->setGeometry(0, 0, w, h);
    m_image->lower();
    m_optionBar->setGeometry(0, h, w, kOptionBarHeight);
    // E.g. a 800×400 picture gives a whole of 800×521 (400+22+51+48). The minimum is then 320×233,
    // since 22+51+160 is 233.
    const QSize whole(w, h + kTabHeight + kToolbarHeight + kOptionBarHeight);
    setMinimumSize(std::min(whole.width(), 320), std::min(whole.height(), kTabHeight + kToolbarHeight + 160));
    setMaximumSize(whole);
    resize(whole);
    placeParts();
    fitIntoFrame();
}

void TfmCheckForm::placeParts()
{
    if (!m_scroll)
        return;
    const int w = width();
    int y = 0;
    // The toolbar goes on top unless m_toolbarBottom, in which case it goes below the scroll area.
    if (!m_toolbarBottom) {
        m_toolbar->setGeometry(0, 0, w, kToolbarHeight);
        y = kToolbarHeight;
    }
    m_tabPanel->setGeometry(0, y, w, kTabHeight);
    y += kTabHeight;
    // E.g. a height of 521 leaves 448 for the scroll area, which is the picture plus the option
    // bar. It never goes below 0.
    const int scrollHeight = std::max(0, height() - kTabHeight - kToolbarHeight);
    m_scroll->setGeometry(0, y, w, scrollHeight);
    y += scrollHeight;
    if (m_toolbarBottom)
        m_toolbar->setGeometry(0, y, w, kToolbarHeight);
}

void TfmCheckForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void TfmCheckForm::fitIntoFrame()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    const QSize room = sub->mdiArea()->viewport()->size();
    // The frame is the sub-window's size minus its contents. The size wanted is the form's maximum
    // plus that frame, kept within the viewport.
    const QSize frame = sub->size() - sub->contentsRect().size();
    const QSize wanted = (maximumSize() + frame).boundedTo(room);
    sub->resize(wanted);
    // Its title bar stays inside the client area.
    QPoint at = sub->pos();
    // E.g. a 1000-wide viewport and a 900-wide window allow x from 0 to 100, so a window at x 250
    // moves to 100.
    at.setX(std::clamp(at.x(), 0, std::max(0, room.width() - wanted.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, room.height() - wanted.height())));
    sub->move(at);
}

void TfmCheckForm::loadCheckBox(const QString &checkBoxs)
{
    m_optionBoxes.clear();
    // An empty list still splits into one empty piece, so one box without a caption is made.
    const QStringList pieces = checkBoxs.trimmed().split(u',');
    for (int n = 0; n < pieces.size(); ++n) {
        const QString name = QStringLiteral("defCheck%1").arg(n);
        auto *box = qobject_cast<QCheckBox *>(control(name));
        // A box this window already has is reused. Only a new box is connected, so a reused one
        // never gets a second handler.
        if (!box) {
            box = new QCheckBox(m_picture);
            box->setObjectName(name.toUpper());
            connect(box, &QCheckBox::toggled, this, [this] { billEdited(); });
        }
        box->setText(pieces.at(n));
        box->setToolTip(pieces.at(n));
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, BillColors::OptionBox);
        box->setPalette(pal);
        // The boxes are staggered and hidden; the layouts applied later place and show them.
        box->setGeometry(n * 20, n * 30, box->sizeHint().width(), box->sizeHint().height());
        box->hide();
        m_optionBoxes << box;
        if (m_binder)
            m_binder->bind(box);
    }
    // The document gets the same captions, so its option titles follow the boxes.
    m_doc->setOptionBoxes(pieces);
}

QString TfmCheckForm::getItemCheckTitle() const
{
    return m_doc->optionTitles();
}

void TfmCheckForm::setItemCheckTitle(const QString &titles)
{
    m_doc->setOptionTitles(titles);
}

void TfmCheckForm::loadCheckBoxsConfig()
{
    applyTemplateSettings();
    SelDateCloseUp();
    setJEXX(m_overlay->text());
}

void TfmCheckForm::applyTemplateSettings()
{
    TemplateSettings settings;
    try {
        // When the settings cannot be read, defaults carrying only the template id are used.
        settings = TemplateRepository(m_services.db()).settings(m_formTemplateId);
    } catch (const DbError &) {
        settings.templateId = m_formTemplateId;
    }
    settings.lastName = m_typeList->currentText();
    // The window keeps the option boxes its picture shows.
    QStringList captions;
    for (QCheckBox *b : m_optionBoxes)
        captions << b->text();
    settings.checkBoxs = captions.join(u',');
    // Only the boxes this window has are remembered.
    for (const RememberedBox &r : m_kind.remembered)
        if (!control(r.name))
            settings.config.remove(r.name.toUpper());
    const bool hasMoney = control(QStringLiteral("cfgMoneyType")) != nullptr;
    // Money names are resolved to codes only on kinds with a money box.
    m_doc->applyTemplate(settings, [this, hasMoney](const QString &name) {
        return hasMoney ? m_services.dict().getMoneyCodeByName(name) : QString();
    });
}

void TfmCheckForm::applyLayouts()
{
    // The layouts come from this template's ini and place the controls on the picture.
    setFormControlsPosition(m_services.config(), m_ini.get(), m_picture, m_kind.kindName);
    // The entry overlay shows only while an amount is typed.
    m_overlay->hide();
    // Each hiding box that is ticked in a way that hides applies its hiding after the layouts have
    // placed everything.
    for (const HidingBox &box : m_kind.hiding)
        if (hidesItems(m_kind, box, isChecked(box.box)))
            applyHiding(box);
    orderTabsByPlace();
    for (QLineEdit *e : m_picture->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (e->isReadOnly())
            fitShownText(e);
}

QList<QList<QWidget *>> TfmCheckForm::tabBlocks(const QList<QWidget *> &boxes) const
{
    // Each party's column is filled whole: the drawer's boxes (zdOut…),
    // then the payee's (zdIn…), whatever rows they share on the form.
    QList<QWidget *> drawer, payee;
    for (QWidget *w : boxes) {
        const QString name = w->objectName();
        if (name.startsWith(QLatin1String("zdOut"), Qt::CaseInsensitive))
            drawer << w;
        else if (name.startsWith(QLatin1String("zdIn"), Qt::CaseInsensitive))
            payee << w;
    }
    QList<QList<QWidget *>> blocks;
    for (const QList<QWidget *> &b : {drawer, payee})
        if (!b.isEmpty())
            blocks << b;
    return blocks;
}

namespace {

QList<QWidget *> inReadingOrder(QList<QWidget *> boxes)
{
    // Sorted top to bottom first; stable, so boxes at one height keep their order.
    std::stable_sort(boxes.begin(), boxes.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    // Two boxes share a row when their middles lie closer than half the
    // lower one's height.
    QList<QList<QWidget *>> rows;
    for (QWidget *w : boxes) {
        if (!rows.isEmpty()) {
            const QWidget *first = rows.last().first();
            const int apart = std::abs(first->geometry().center().y() - w->geometry().center().y());
            // Each box is compared with the first box of the last row. E.g. boxes 20 high with
            // middles at y 20 and y 24: 4 is below 20/2+1=11, so they share a row.
            if (apart < std::min(first->height(), w->height()) / 2 + 1) {
                rows.last() << w;
                continue;
            }
        }
        rows.append({w});
    }
    QList<QWidget *> out;
    for (QList<QWidget *> &row : rows) {
        // Each row is then read left to right.
        std::stable_sort(row.begin(), row.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        out += row;
    }
    return out;
}

} // namespace

void TfmCheckForm::orderTabsByPlace()
{
    QList<QWidget *> boxes;
    for (QWidget *w : m_picture->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if ((w->focusPolicy() & Qt::TabFocus) && w != m_overlay)
            boxes << w;
    // The blocks are read whole, one after the other in their order (the
    // drawer's before the payee's), where the first box of any of them comes.
    const QList<QList<QWidget *>> blocks = tabBlocks(boxes);
    QList<QWidget *> order;
    for (QWidget *w : inReadingOrder(boxes)) {
        // Block members already placed, along with the rest of their block, are skipped here.
        if (order.contains(w))
            continue;
        const bool inBlock = std::any_of(blocks.begin(), blocks.end(),
                                         [w](const QList<QWidget *> &b) { return b.contains(w); });
        if (!inBlock) {
            order << w;
            continue;
        }
        for (const QList<QWidget *> &b : blocks)
            order += inReadingOrder(b);
    }
    // The stub (存根, cg…) copies the face: it comes after the whole face.
    std::stable_partition(order.begin(), order.end(), [](const QWidget *w) {
        return !w->objectName().startsWith(QLatin1String("cg"), Qt::CaseInsensitive);
    });
    // Each box gets the next one as its tab successor, in the order built above.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TfmCheckForm::applyHiding(const HidingBox &box)
{
    // The bill hides the box's items (so they stay off the paper); unticked,
    // their layouts come back with their places.
    const bool hide = hidesItems(m_kind, box, isChecked(box.box));
    for (const QString &name : box.controls) {
        // Hiding is set on the document. Unticking puts each control back where the ini places it.
        if (hide)
            m_doc->setHidden(name, true);
        else
            setFormCtlPositionFromIni(name, m_ini.get(), m_picture);
    }
}

// The titles of the kinds that name themselves by a title word (K): each
// moment of the bill has its own wording, the moment being told by the note
// the window passes and by the bill's state.
QString TfmCheckForm::titleWithWord(const QString &note) const
{
    const QString &word = m_kind.titleWord;
    const QString id = QString::number(m_state.billId());
    const QString templateName = m_typeList->currentText();
    // A kind with its own reopened title uses it for both "history" and "new", followed by the id.
    if (!m_kind.reopenedTitle.isEmpty() && (note == QStringLiteral("历史") || note == QStringLiteral("新")))
        return m_kind.reopenedTitle + id + u')';
    if (note == QStringLiteral("历史"))
        return QStringLiteral("历史票据查看（流水号为：") + id + u')';
    if (note == QStringLiteral("新"))
        return word + QStringLiteral("（流水号为：") + id + u')';
    if (note == QStringLiteral("新建"))
        return QStringLiteral("新") + word + QStringLiteral("-ID=-1");
    if (note == QStringLiteral("已复制保存过的单据为一张新单")) {
        const QString title = word + u'-' + templateName + QStringLiteral(" ID=") + id;
        return title.contains(QStringLiteral("复制")) ? title : QStringLiteral("已复制保存过的单据为一张新单~");
    }
    // A saved bill puts the template name in plain brackets, an unsaved one in full-width
    // brackets.
    if (m_state.saved())
        return word + u'(' + templateName + QStringLiteral(")-ID=") + id;
    return word + u'（' + templateName + QStringLiteral("）-ID=") + id;
}

void TfmCheckForm::updateTitle(const QString &note)
{
    // The note is kept for a later title refresh.
    m_titleNote = note;
    QString title;
    if (!m_kind.titleWord.isEmpty()) {
        title = titleWithWord(note);
    } else {
        title = m_kind.kindName + u'(' + m_typeList->currentText() + QStringLiteral(")-ID=")
                + QString::number(m_state.billId());
        // Kinds without a title word show the kind name, the template and the id, with the note in
        // square brackets.
        if (!note.isEmpty())
            title += u'[' + note + u']';
    }
    // A voided bill says so wherever it is shown again.
    if (m_state.voided())
        title += QStringLiteral("[已作废]");
    setWindowTitle(title);
}

void TfmCheckForm::tbcCheckTypeNameChange(int index)
{
    commitAmount();
    if (index < 0 || index >= m_tabs->count())
        return;
    const QString name = m_tabs->tabText(index);
    // The configuration tab is no template: it opens template management and then shows the tab of
    // the template in use again.
    if (name == kConfigTab) {
        m_services.currentTemplateId = m_formTemplateId;
        runCommand(QStringLiteral("nTempManage"));
        // Back on the tab of the template in use.
        QTimer::singleShot(0, this, [this] { selectTab(m_typeList->currentText()); });
        selectTab(m_typeList->currentText());
        return;
    }
    if (setCurrentCheckType(name))
        cbFirstTypeNameChange();
    else
        alert(QStringLiteral("模板(") + name
                  + QStringLiteral(")不存在或被重命名了，请关闭填单界面并重新填开,以刷新模板列表！"),
              kPromptCaption);
}

void TfmCheckForm::btRmemberClick()
{
    ConfigStore &config = m_services.config();
    QString failure;
    const auto remember = [&](const QString &name, const QString &value) {
        // Only the first failure is kept; once one write fails, the later ones are skipped.
        if (failure.isEmpty() && !config.setCheckConfigByName(m_formTemplateId, name, value))
            failure = config.lastError();
    };
    for (const RememberedBox &r : m_kind.remembered)
        if (control(r.name))
            remember(r.name, isChecked(r.name) ? QStringLiteral("1") : QStringLiteral("0"));
    for (const RememberedText &r : m_kind.rememberedTexts)
        if (control(r.name))
            remember(r.name, controlText(r.name));
    const QString money = controlText(QStringLiteral("cfgMoneyType"));
    // An empty money type is not stored, so the remembered default money stays.
    if (!money.isEmpty())
        remember(kDefaultMoney, money);
    // On failure the ini is not rebuilt, and the error is shown.
    if (!failure.isEmpty()) {
        alert(failure, QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("打印勾选及选项已记住！"), kPromptCaption);
    // The ini is rebuilt and reopened, so later layouts and settings read what was just
    // remembered.
    config.buildCheckIniFile(m_formTemplateId);
    m_ini = config.OpenCheckInif(m_formTemplateId);
}
