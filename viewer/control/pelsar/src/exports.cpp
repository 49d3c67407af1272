// The module's exports: the four server entry points, each handing the call to the module's state.
#include "module.h"

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return pelsar::get_class_object(clsid, riid, object);
}

DURVEL_COM_EXPORT HRESULT DllCanUnloadNow() {
    return pelsar::can_unload_now();
}

DURVEL_COM_EXPORT HRESULT DllRegisterServer() {
    return pelsar::register_server();
}

DURVEL_COM_EXPORT HRESULT DllUnregisterServer() {
    return pelsar::unregister_server();
}
