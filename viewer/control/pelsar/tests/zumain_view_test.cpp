/*
 * Drives one control through its COM interfaces, the way a container would, with a real Qt window
 * around its view. The fixture gets the control from the class factory; the test then advises a
 * recording sink, creates the view inside a host widget, sends mouse and key input and compares
 * what the sink recorded. Painted pixels, the size passed on by dvrStart and the view's end of
 * life are checked last.
 */
#include "module.h"
#include "pelsar/ids.h"
#include "pelsar/izumain.h"
#include "pelsar/zumain_dialog.h"

#include "com/server.h"
#include "com/testing/recording_sink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

using namespace pelsar;

class view_test : public ::testing::Test {
protected:
    void SetUp() override {
        IClassFactory* cf = nullptr;
        ASSERT_EQ(get_class_object(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_Izumain, reinterpret_cast<void**>(&control)), S_OK);
        cf->Release();
    }
    void TearDown() override {
        if (control)
            control->Release();
    }
    Izumain* control = nullptr;
};

TEST_F(view_test, MouseReachesTheContainerKeysAreSwallowedAndTheSizeIsThePlacement) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID__IzumainEvents, &point), S_OK);
    recording_sink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    point->Release();
    container->Release();

    IControlWidget* source = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(&source)), S_OK);
    QWidget host;
    host.resize(320, 240);
    void* view_ptr = nullptr;
    ASSERT_EQ(source->CreateControlWidget(&host, &view_ptr), S_OK);
    // A control gives out one view; asking again while it exists must fail.
    void* second = nullptr;
    EXPECT_EQ(source->CreateControlWidget(&host, &second), E_UNEXPECTED);
    source->Release();
    QPointer<QWidget> view = static_cast<QWidget*>(view_ptr);
    // Smaller than the 320x240 host, so the 300 and 200 checked below can only come from the view.
    view->setGeometry(0, 0, 300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(5, 5));
    QTest::keyClick(view, Qt::Key_A);
    ASSERT_GE(sink.calls.size(), 2u);
    // The release is the newest call and the press the one before it; a call fired by the right
    // press or the key would shift both and fail the checks.
    const recorded_call& down = sink.calls[sink.calls.size() - 2];
    EXPECT_EQ(down.id, dispid_dvrOnMouse);
    EXPECT_EQ(down.types, (std::vector<VARTYPE>{VT_I4, VT_I4, VT_I4}));
    // The third value packs the position with y above x: (20 << 16) | 10 is 1310730.
    EXPECT_EQ(down.values, (std::vector<LONG>{0x0201, 0x1 | 0x4, (20 << 16) | 10}));
    EXPECT_EQ(sink.calls.back().values[0], 0x0202) << "right presses and keys fire nothing";

    // The drawn frame and text.
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(Qt::white));

    // dvrStart hands the view's size to the main dialog as the placement.
    float placement[4] = {-1, -1, -1, -1};
    main_dialog_factory factory = [&](const float p[4], HWND) -> std::unique_ptr<zumain_dialog> {
        std::copy(p, p + 4, placement);
        return nullptr;
    };
    // Registered by address, so it is taken back after dvrStart. It yields no dialog, and dvrStart
    // must still return S_OK.
    set_main_dialog_factory(&factory);
    LONG code = 0;
    ASSERT_EQ(control->dvrStart(&code), S_OK);
    set_main_dialog_factory(nullptr);
    EXPECT_EQ(placement[2], 300.0f);
    EXPECT_EQ(placement[3], 200.0f);

    control->Release();
    // Keeps TearDown from releasing the control a second time.
    control = nullptr;
    EXPECT_TRUE(view.isNull()) << "the view goes with the control";
}

} // namespace
