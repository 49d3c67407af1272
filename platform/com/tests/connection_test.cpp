/*
 * Exercises a connection point owned by a small source object: sinks are connected, an event is
 * fired at them, and connections are dropped and made again. Reference counts on the source and
 * the sinks are checked along the way, since the point must keep its sinks alive and give every
 * reference back. Source and sinks live on the stack, so they must be disconnected before they go
 * out of scope.
 */
#include "com/testing/recording_sink.h"

#include <gtest/gtest.h>

namespace {

const IID iid_events = {0x11111111, 0x2222, 0x3333, {4, 4, 5, 5, 6, 6, 7, 7}};

// A minimal source object: the connection point's owner and container.
class source final : public IConnectionPointContainer {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Counts without deleting, because the object is a local variable of the test.
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override { return point.find(riid, out); }
    ULONG refs = 1;
    // Declared after refs, so the count is already 1 when the point's constructor receives this
    // object.
    com::connection_point point{*this, *this, iid_events};
};

TEST(ConnectionPoint, FiresAtEverySinkInSlotOrderAndReportsTheLastFailure) {
    source src;
    // Starts as a non-null value that must not be used, so the check below proves that a failed
    // lookup writes null.
    IConnectionPoint* found = reinterpret_cast<IConnectionPoint*>(&src);
    EXPECT_EQ(src.FindConnectionPoint(IID_IDispatch, &found), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(src.FindConnectionPoint(iid_events, &found), S_OK);
    EXPECT_EQ(found, &src.point);
    EXPECT_EQ(src.refs, 2u) << "the point handed out holds a reference to its owner";
    found->Release();
    // The failing sink sits in the middle, to show that its error neither stops the call to the
    // third sink nor is replaced by that sink's success.
    recording_sink first, failing(E_FAIL), third;
    DWORD c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(src.point.Advise(&first, &c1), S_OK);
    ASSERT_EQ(src.point.Advise(&failing, &c2), S_OK);
    ASSERT_EQ(src.point.Advise(&third, &c3), S_OK);
    EXPECT_EQ(first.refs, 2u) << "the point holds a reference to each sink";

    // Dispatch arguments are stored last parameter first, so the sinks are expected to report the
    // byte 1 before the 7.
    VARIANT args[2] = {com::make_i4(7), com::make_ui1(1)}; // parameters: 1 (byte), 7
    EXPECT_EQ(src.point.fire(3011, args, 2), E_FAIL);
    for (recording_sink* s : {&first, &failing, &third}) {
        ASSERT_EQ(s->calls.size(), 1u);
        EXPECT_EQ(s->calls[0].id, 3011);
        EXPECT_EQ(s->calls[0].flags, DISPATCH_METHOD);
        EXPECT_EQ(s->calls[0].types, (std::vector<VARTYPE>{VT_UI1, VT_I4}));
        EXPECT_EQ(s->calls[0].values, (std::vector<LONG>{1, 7}));
    }

    // A released connection leaves a slot that the next one takes.
    ASSERT_EQ(src.point.Unadvise(c2), S_OK);
    EXPECT_EQ(failing.refs, 1u);
    // A cookie that was already released, zero, and a number that was not handed out are each
    // refused.
    EXPECT_EQ(src.point.Unadvise(c2), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(src.point.Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(src.point.Unadvise(99), CONNECT_E_NOCONNECTION);
    recording_sink late;
    DWORD c4 = 0;
    ASSERT_EQ(src.point.Advise(&late, &c4), S_OK);
    // The freed slot gives out the same cookie again, so c2 now names the connection of late; a
    // holder must forget its cookie after Unadvise.
    EXPECT_EQ(c4, c2);
    EXPECT_EQ(src.point.fire(3000, nullptr, 0), S_OK);
    EXPECT_EQ(late.calls.size(), 1u);
    EXPECT_EQ(src.point.sink_count(), 3u);

    // The sinks are declared after src and are destroyed before it, so the point must let go of
    // them here.
    src.point.disconnect_all();
    EXPECT_EQ(src.point.fire(3000, nullptr, 0), S_OK) << "no sink: nothing to do";
    EXPECT_EQ(first.refs, 1u);
}

TEST(ConnectionPoint, RefusesSinksWithoutDispatchAndNullArguments) {
    source src;
    DWORD cookie = 5;
    // The source answers only IUnknown and IConnectionPointContainer, so it cannot receive events
    // through IDispatch. The cookie starts at 5 to show that a refusal resets it to 0.
    EXPECT_EQ(src.point.Advise(&src, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(src.point.Advise(nullptr, &cookie), E_POINTER);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(src.point.GetConnectionPointContainer(&container), S_OK);
    EXPECT_EQ(container, &src);
    // The container was handed out with a reference, which the test gives back.
    container->Release();
    IID iid{};
    ASSERT_EQ(src.point.GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, iid_events);
}

} // namespace
