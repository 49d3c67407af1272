// Creates the viewer control by CLSID through the registry file named by DURVEL_REGISTRY, drives a
// property and a method by name, and answers 0 when everything behaved.
#include "pelsar/ids.h"

#include "com/server.h"

#include <cstdio>

namespace {
// Exit code 1 means a call failed; 2, at the end of main, means the calls succeeded but gave wrong
// values.
int fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "probe: %s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
    return 1;
}
} // namespace

int main() {
    IDispatch* control = nullptr;
    HRESULT hr = CoCreateInstance(pelsar::CLSID_zumain, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&control));
    // An unregistered class ends here with exit code 1.
    if (FAILED(hr))
        return fail("CoCreateInstance", hr);
    DISPID screen = 0, is_start = 0;
    // The odd capitals make the lookup prove that it ignores case.
    if (FAILED(hr = com::id_of_name(control, u"DVRSCREEN", &screen)))
        return fail("GetIDsOfNames", hr);
    if (FAILED(hr = com::id_of_name(control, u"dvrIsStart", &is_start)))
        return fail("GetIDsOfNames", hr);
    if (FAILED(hr = com::put_property(control, screen, com::make_i4(pelsar::dvrSCREEN_4))))
        return fail("put", hr);
    com::variant value;
    if (FAILED(hr = com::get_property(control, screen, &value)))
        return fail("get", hr);
    // 5 is neither of the values dvrIsStart writes, so an untouched output is noticed.
    VARIANT_BOOL started = 5;
    LONG code = 0;
    // Arguments are stored last first: args[1] is the method's first parameter.
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BYREF | VT_I4; // sErrMsg, the last parameter
    args[0].plVal = &code;
    args[1].vt = VT_BYREF | VT_BOOL;
    args[1].pboolVal = &started;
    if (FAILED(hr = com::invoke_method(control, is_start, args, 2)))
        return fail("dvrIsStart", hr);
    // Released before CoFreeUnusedLibraries, which can unload the server only once no object of it
    // is alive.
    control->Release();
    std::printf("screen=%d started=%d code=%d\n", value.lVal, started, code);
    CoFreeUnusedLibraries();
    // The type is checked along with the number, since lVal means nothing under another vt.
    return value.vt == VT_I4 && value.lVal == pelsar::dvrSCREEN_4 && started == 0 &&
                   code == pelsar::dvrERROR_NO
               ? 0
               : 2;
}
