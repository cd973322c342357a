/*
 * Previews where a bill template's items land on paper. TemplateProof::printSampleItems lays out
 * the template's sample texts and bar rectangles in print dots. Each one becomes a label on a
 * white "paper" panel placed inside a centimetre-ruled outer panel. The offset spin boxes, in
 * tenths of a millimetre, move the paper and feed the same offset into the layout, so texts stand
 * where the print puts them. A hidden grid edits the sample texts stored per item and redraws. On
 * show the calls run FormShow, setOffsets, applyOffsets, drawItems, then fillGrid.
 */
#include "ui/bills/PrintPreview.h"

#include "app/AppServices.h"
#include "print/PrintEngine.h"
#include "bills/TemplateProof.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ruler strip's width, and also the origin that every tick and placed label is measured from.
constexpr int kRuler = 12; // ruler thickness in pixels

// A panel with rulers in centimetres along its top and left edge.
class RulerPanel : public QWidget {
public:
    // The pixels-per-inch value is passed as a function and read at paint time, so a change in the
    // dialog's dpi shows on the next paint.
    RulerPanel(QWidget *parent, int cmAcross, int cmDown, bool outer, std::function<double()> ppi)
        : QWidget(parent), m_across(cmAcross), m_down(cmDown), m_outer(outer), m_ppi(std::move(ppi))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width(), kRuler, QColor(255, 255, 220));
        p.fillRect(0, 0, kRuler, height(), QColor(255, 255, 220));
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        const double ppi = m_ppi();
        // mm*10 turns millimetres into tenths for tenthMmToScreen. Whole centimetres get a
        // full-height tick and a number, half centimetres 5 px, other millimetres 2 px. For
        // example mm=15 falls on a half centimetre and draws a 5 px tick.
        for (int mm = 0; mm <= m_across * 10; ++mm) {
            const int x = kRuler + tenthMmToScreen(mm * 10, ppi);
            const int len = mm % 10 == 0 ? kRuler : (mm % 5 == 0 ? 5 : 2);
            p.drawLine(x, kRuler, x, kRuler - len);
            if (mm % 10 == 0) {
                const int cm = mm / 10;
                QString t = cm == 0 ? QStringLiteral("0cm") : QString::number(cm);
                // On the outer panel the last centimetre label carries the overall-offset note, so
                // its 15 cm mark reads "15cm(整体偏移)".
                if (m_outer && cm == m_across)
                    t = QString::number(cm) + QStringLiteral("cm(整体偏移)");
                p.drawText(x + 2, 8, t);
            }
        }
        for (int mm = 0; mm <= m_down * 10; ++mm) {
            const int y = kRuler + tenthMmToScreen(mm * 10, ppi);
            const int len = mm % 10 == 0 ? kRuler : (mm % 5 == 0 ? 5 : 2);
            p.drawLine(kRuler, y, kRuler - len, y);
            // The left ruler skips the label at 0, since the top ruler already shows "0cm" at the
            // corner.
            if (mm % 10 == 0 && mm > 0)
                p.drawText(0, y + 10, QString::number(mm / 10));
        }
    }

private:
    int m_across, m_down;
    bool m_outer;
    std::function<double()> m_ppi;
};

} // namespace

Tfm_PrintPreview::Tfm_PrintPreview(QWidget *parent, AppServices &services, int templateId)
    : QDialog(parent), m_services(services), m_templateId(templateId)
{
    setObjectName(QStringLiteral("fm_PrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    buildWindow();
    resize(1000, 680);
}

// A positive m_dpi overrides the screen's logical horizontal dpi for the rulers and the layout.
double Tfm_PrintPreview::pixelsPerInch() const { return m_dpi > 0 ? m_dpi : double(logicalDpiX()); }

void Tfm_PrintPreview::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    LbTitle = new QLabel(this);
    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    QFont tf = LbTitle->font();
    tf.setBold(true);
    LbTitle->setFont(tf);
    top->addWidget(LbTitle);
    top->addStretch();
    auto offsetSpin = [this](const QString &name, const QString &hint) {
        auto *s = new QSpinBox(this);
        s->setObjectName(name);
        // ±3000 tenths of a millimetre allows an offset of up to 30 cm either way.
        s->setRange(-3000, 3000);
        s->setToolTip(hint);
        return s;
    };
    auto *Label14 = new QLabel(QStringLiteral("整体打印右移："), this);
    Label14->setObjectName(QStringLiteral("Label14"));
    // Negative values move left or up, as the tooltips say.
    Label14->setToolTip(QStringLiteral("打印的内容整体向右移动(向左移动用加负数来表示)"));
    XMove = offsetSpin(QStringLiteral("XMove"), Label14->toolTip());
    auto *Label17 = new QLabel(QStringLiteral("整体打印下移："), this);
    Label17->setObjectName(QStringLiteral("Label17"));
    Label17->setToolTip(QStringLiteral("打印的内容整体向下移动(向上移动用加负数来表示)"));
    YMove = offsetSpin(QStringLiteral("YMove"), Label17->toolTip());
    // The two read-only fields show the spin values in centimetres, filled by applyOffsets.
    edtMoveX = new QLineEdit(this);
    edtMoveX->setObjectName(QStringLiteral("edtMoveX"));
    edtMoveX->setReadOnly(true);
    edtMoveX->setMaximumWidth(60);
    edtMoveY = new QLineEdit(this);
    edtMoveY->setObjectName(QStringLiteral("edtMoveY"));
    edtMoveY->setReadOnly(true);
    edtMoveY->setMaximumWidth(60);
    top->addWidget(Label14);
    top->addWidget(XMove);
    top->addWidget(edtMoveX);
    top->addWidget(new QLabel(QStringLiteral("厘米"), this));
    top->addWidget(Label17);
    top->addWidget(YMove);
    top->addWidget(edtMoveY);
    top->addWidget(new QLabel(QStringLiteral("厘米"), this));
    ckNoMoveXY = new QCheckBox(QStringLiteral("忽略整体偏移预览"), this);
    ckNoMoveXY->setObjectName(QStringLiteral("ckNoMoveXY"));
    top->addWidget(ckNoMoveXY);
    btEditPreviewData = new QPushButton(QStringLiteral("修改预览数据"), this);
    btEditPreviewData->setObjectName(QStringLiteral("btEditPreviewData"));
    top->addWidget(btEditPreviewData);
    btClose = new QPushButton(QStringLiteral("关  闭"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    top->addWidget(btClose);
    root->addLayout(top);

    auto *split = new QSplitter(this);
    panelLeft = new QWidget(split);
    panelLeft->setObjectName(QStringLiteral("panelLeft"));
    auto *ll = new QVBoxLayout(panelLeft);
    ll->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new QTableWidget(panelLeft);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumnCount(4);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("CtlName"), QStringLiteral("项目名"),
                                        QStringLiteral("内容")});
    // ID and CtlName are hidden but kept in the grid. The edit handler reads CtlName from column 1
    // to know which item to update.
    DBGrid1->setColumnHidden(0, true);
    DBGrid1->setColumnHidden(1, true);
    DBGrid1->setColumnWidth(2, 80);
    DBGrid1->setColumnWidth(3, 400);
    ll->addWidget(DBGrid1);
    // The grid panel starts hidden, and btEditPreviewData toggles it.
    panelLeft->hide();
    // The outer panel spans 15×10 cm with the offset note. panelCheck is its child, a 24×20 cm
    // white paper that applyOffsets moves.
    PanelRight = new RulerPanel(split, 15, 10, true, [this] { return pixelsPerInch(); });
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    panelCheck = new RulerPanel(PanelRight, 24, 20, false, [this] { return pixelsPerInch(); });
    panelCheck->setObjectName(QStringLiteral("panelCheck"));
    panelCheck->setAutoFillBackground(true);
    QPalette pal = panelCheck->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panelCheck->setPalette(pal);
    split->addWidget(panelLeft);
    split->addWidget(PanelRight);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    // Any change of either offset, or of the ignore check, goes through applyOffsets, which
    // redraws the items.
    connect(XMove, &QSpinBox::valueChanged, this, [this] { applyOffsets(); });
    connect(YMove, &QSpinBox::valueChanged, this, [this] { applyOffsets(); });
    connect(ckNoMoveXY, &QCheckBox::toggled, this, [this] { applyOffsets(); });
    connect(btEditPreviewData, &QPushButton::clicked, this, [this] { panelLeft->setVisible(!panelLeft->isVisible()); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(DBGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        // m_filling makes fillGrid's own setItem calls pass through, and only the content column
        // is stored.
        if (m_filling || it->column() != 3)
            return;
        const QString name = DBGrid1->item(it->row(), 1)->text();
        try {
            // The trimmed text is stored as the sample for this kind and item name. The preview is
            // redrawn even when storing fails.
            TemplateRepository(m_services.db()).setSampleText(m_kind, name, it->text().trimmed());
        } catch (const DbError &e) {
            alert(QStringLiteral("更新失败！") + e.message(), QStringLiteral("错误"));
        }
        drawItems();
    });
}

void Tfm_PrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only show events not sent by the window system reload the template, so restoring a minimised
    // dialog does not reload it.
    if (!event->spontaneous())
        FormShow();
}

void Tfm_PrintPreview::FormShow()
{
    m_kind = m_services.catalog().loadCheckTypeFirstNameByID(m_templateId);
    if (m_kind.isEmpty()) {
        alert(QStringLiteral("没有找到对应的单据信息~"), QStringLiteral("提示"));
        // reject is queued so the dialog closes after the show event has finished.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    LbTitle->setText(QStringLiteral("【") + m_services.catalog().loadCheckTypeFullNameByID(m_templateId)
                     + QStringLiteral("】打印预览"));
    const auto rec = m_services.catalog().loadCheckTypeRecord(m_templateId);
    // With no template record the offsets start at 0. setOffsets also triggers the first draw,
    // because m_kind is set by now.
    setOffsets(rec ? rec->xMoveTenthMm : 0, rec ? rec->yMoveTenthMm : 0); // draws the items
    fillGrid();
}

void Tfm_PrintPreview::drawItems()
{
    // Every label from the previous draw is a direct child of the paper. Deleting them first keeps
    // repeated draws from stacking copies.
    for (QWidget *w : panelCheck->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    const double ppi = pixelsPerInch();
    // The paper is sized to 24×20 cm plus the ruler strip and one pixel.
    panelCheck->resize(kRuler + tenthMmToScreen(2400, ppi) + 1, kRuler + tenthMmToScreen(2000, ppi) + 1);
    // A missing id or kind shows "未知的单据" and draws nothing.
    if (m_templateId <= 0 || m_kind.isEmpty()) {
        LbTitle->setText(QStringLiteral("未知的单据"));
        return;
    }
    // The page the print engine makes of the samples (an empty sample shows
    // the item's label), with the offset applied as the print applies it, so
    // each text stands where the printer puts it: the preview and the paper
    // agree to the dot. The paper area (its rulers) is moved by the offset;
    // the texts are placed on the page in one step from the print's dots.
    const bool moved = !ckNoMoveXY->isChecked();
    QList<TemplateProof::PlacedText> texts;
    QList<QList<QRect>> bars;
    try {
        // Empty samples print their item's label. The offset is passed only when it is not
        // ignored, so the layout rounds it the way a real print does.
        texts = TemplateProof::printSampleItems(m_services.db(), m_templateId, SampleEmpty::Label, &bars,
                                                moved ? XMove->value() : 0, moved ? YMove->value() : 0);
    } catch (const DbError &e) {
        alert(QStringLiteral("读取打印项目失败：") + e.message(), QStringLiteral("错误"));
        return;
    }
    for (int i = 0; i < bars.size(); ++i)
        drawBars(QStringLiteral("lbBars_%1").arg(i), bars.at(i), ppi);
    QHash<QString, int> pieces; // texts drawn so far per item
    for (const TemplateProof::PlacedText &t : texts) {
        // Names are counted per upper-cased item, so an item drawn twice gives lbABC, then
        // lbABC_1.
        const int n = pieces[t.item.toUpper()]++;
        const QString name = QStringLiteral("lb") + t.item.toUpper() + (n ? QStringLiteral("_%1").arg(n) : QString());
        drawText(name, t.item, t.out, ppi);
    }
}

void Tfm_PrintPreview::drawText(const QString &objectName, const QString &item, const RecordingDevice::TextOut &t,
                                double ppi)
{
    auto *l = new QLabel(t.text, panelCheck);
    l->setObjectName(objectName);
    l->setToolTip(item);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setContentsMargins(0, 0, 0, 0);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QFont f = TemplateProof::drawingFont(t.font);
    // The point size becomes pixels at the preview's dpi, at least 1. For example 12 pt at 96 ppi
    // gives 16 px.
    f.setPixelSize(std::max(1, int(std::lround(t.font.pointSize * ppi / 72.0))));
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, t.font.color);
    l->setPalette(pal);
    // Where the print puts it on the page, less where the paper area stands.
    const double scale = ppi / TemplateProof::kSampleDpi;
    const QPoint paper = panelCheck->pos();
    l->move(kRuler + int(std::lround(t.x * scale)) - paper.x(), kRuler + int(std::lround(t.y * scale)) - paper.y());
    // The label takes its size hint, so the whole text shows at its own font size.
    l->resize(l->sizeHint());
    l->show();
}

void Tfm_PrintPreview::drawBars(const QString &objectName, const QList<QRect> &dots, double ppi)
{
    // All bar rectangles of one group are joined into one box. An empty box draws nothing.
    QRect box;
    for (const QRect &r : dots)
        box |= r;
    if (box.isEmpty())
        return;
    const double scale = ppi / TemplateProof::kSampleDpi;
    // Rounding the scaled size up, with at least 1 px, keeps the pixmap large enough for every
    // bar.
    const QSize size(std::max(1, int(std::ceil(box.width() * scale))), std::max(1, int(std::ceil(box.height() * scale))));
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        // Translating by the negative box corner puts the box's top-left at the pixmap origin.
        TemplateProof::drawBars(p, dots, scale, QPointF(-box.x() * scale, -box.y() * scale));
    }
    auto *l = new QLabel(panelCheck);
    l->setObjectName(objectName);
    l->setPixmap(pixmap);
    l->setAttribute(Qt::WA_TranslucentBackground);
    // Where the print puts it on the page, less where the paper area stands.
    const QPoint paper = panelCheck->pos();
    l->move(kRuler + int(std::lround(box.x() * scale)) - paper.x(),
            kRuler + int(std::lround(box.y() * scale)) - paper.y());
    l->resize(size);
    l->show();
}

// The blockers stop each setValue from running applyOffsets on its own. The inner scope releases
// them, so applyOffsets runs once with both values set.
void Tfm_PrintPreview::setOffsets(int xMoveTenthMm, int yMoveTenthMm)
{
    {
        const QSignalBlocker bx(XMove);
        const QSignalBlocker by(YMove);
        XMove->setValue(xMoveTenthMm);
        YMove->setValue(yMoveTenthMm);
    }
    applyOffsets();
}

void Tfm_PrintPreview::applyOffsets()
{
    // Tenths of a millimetre shown as centimetres, for example 150 shows as 1.5.
    edtMoveX->setText(QString::number(XMove->value() / 100.0));
    edtMoveY->setText(QString::number(YMove->value() / 100.0));
    const double ppi = pixelsPerInch();
    // With offsets ignored, the paper sits at the origin. Otherwise it moves by the offset
    // converted to screen pixels.
    if (ckNoMoveXY->isChecked()) {
        panelCheck->move(0, 0);
        panelCheck->raise();
    } else {
        panelCheck->move(tenthMmToScreen(XMove->value(), ppi), tenthMmToScreen(YMove->value(), ppi));
        panelCheck->lower();
    }
    // The texts move with the print's own rounding of the offset.
    if (!m_kind.isEmpty())
        drawItems();
}

// The paper's position in pixels within the outer panel, which is the offset as currently shown.
QPoint Tfm_PrintPreview::paperOffset() const { return panelCheck->pos(); }

void Tfm_PrintPreview::fillGrid()
{
    // The guard stays set for the whole fill, so the itemChanged handler ignores the new rows.
    m_filling = true;
    const DbQuery q = m_services.db().query(
        QStringLiteral("select ID, CtlName, CtlLabel, CtlData from NameDict where CheckTypeName=:kind order by ShowOrd DESC"),
        {{QStringLiteral("kind"), m_kind}});
    // Rows come in descending ShowOrd order, one per NameDict entry of this kind.
    DBGrid1->setRowCount(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        for (int c = 0; c < 4; ++c) {
            auto *it = new QTableWidgetItem(q.text(r, c));
            // Only the content column can be edited, so ID, CtlName and label stay as the database
            // gave them.
            if (c != 3)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            DBGrid1->setItem(r, c, it);
        }
    m_filling = false;
}
