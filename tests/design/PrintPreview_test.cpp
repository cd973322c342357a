// The print preview and the template picture viewer.

#include "DesignFixture.h"

#include "ui/bills/ImageShow.h"
#include "ui/bills/PrintPreview.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using Preview = DesignFixture;

TEST_F(Preview, ShowsSamplesOrLabelsAtTheirPlacesShiftedByTheOffset)
{
    db().exec("update CKTypeTable set XMove=-15, YMove=0 where CheckTypeID=1");
    db().exec("update NameDict set CtlData='' where CheckTypeName='支票' and CtlName='ZDYT'");
    db().exec("update ckControl set CtlX=381, CtlY=254, FitParam='', BreakNum='' where CheckTypeID=1 and CtlName='ZDYT'");
    Tfm_PrintPreview p(nullptr, services, Cheque);
    p.setScreenDpi(96);
    p.show();
    auto *label = p.paperArea()->findChild<QLabel *>("lbZDYT");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "用途");
    EXPECT_EQ(label->pos(), QPoint(12 + 144, 12 + 96));
    EXPECT_EQ(p.findChild<QLineEdit *>("edtMoveX")->text(), "-0.15");
    EXPECT_EQ(p.paperOffset(), QPoint(-6, 0));
    // Items with a pitch are drawn character by character.
    EXPECT_NE(p.paperArea()->findChild<QLabel *>("lbZDBY"), nullptr);
    EXPECT_EQ(p.findChild<QLabel *>("LbTitle")->text(), "【支票（通用）】打印预览");
}

TEST_F(Preview, PictureViewerNeedsAPictureFile)
{
    db().exec("update CKTypeTable set ImgFile='' where CheckTypeID=1");
    TfrmImageShow viewer(nullptr, services);
    EXPECT_FALSE(viewer.loadPictureByFullName("支票（通用）"));
    EXPECT_EQ(prompts.lastMessage(), "没有有效的图片文件~");
    EXPECT_EQ(viewer.windowTitle(), "Veltra软件-模板图片查看【支票（通用）】");
    EXPECT_TRUE(viewer.picture()->pixmap().isNull());
}

} // namespace
