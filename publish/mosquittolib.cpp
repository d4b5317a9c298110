/*
 * Loads libmosquitto at run time, fills a table with the addresses of its calls and runs the
 * library's initialisation. All of it happens behind one function-local static: the first use of
 * either public function does the work, and both then read the same kept result. A failure is kept
 * too, so a later call does not try again.
 */
#include "publish/mosquittolib.h"

#include <dlfcn.h>

#include <stdexcept>
#include <type_traits>

namespace publish {

namespace {

// calls may be used only while why is empty: after a failure its pointers can be null.
struct TOpened {
    TMosquitto calls{};
    std::string why;  // empty: open
};

TOpened Open() {
    TOpened opened;
    // Never closed: its calls stay bound for the rest of the program.
    void* library = ::dlopen(KORDAVO_MOSQUITTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        opened.why = std::string("libmosquitto cannot be opened (") + ::dlerror() + ")";
        return opened;
    }
    TMosquitto& m = opened.calls;
    const char* missing = nullptr;
    auto bind = [&](const char* name, auto& call) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
        // Binding goes on after a miss, but only the first absent name is kept for the message.
        if (!call && !missing) missing = name;
    };
    bind("mosquitto_connack_string", m.connack_string);
    bind("mosquitto_connect", m.connect);
    bind("mosquitto_connect_callback_set", m.connect_callback_set);
    bind("mosquitto_destroy", m.destroy);
    bind("mosquitto_disconnect", m.disconnect);
    bind("mosquitto_int_option", m.int_option);
    bind("mosquitto_loop", m.loop);
    bind("mosquitto_loop_misc", m.loop_misc);
    bind("mosquitto_loop_read", m.loop_read);
    bind("mosquitto_loop_write", m.loop_write);
    bind("mosquitto_new", m.create);
    bind("mosquitto_publish", m.publish);
    bind("mosquitto_publish_v5_callback_set", m.publish_v5_callback_set);
    bind("mosquitto_reason_string", m.reason_string);
    bind("mosquitto_socket", m.socket);
    bind("mosquitto_strerror", m.strerror);
    bind("mosquitto_tls_set", m.tls_set);
    bind("mosquitto_username_pw_set", m.username_pw_set);
    bind("mosquitto_validate_utf8", m.validate_utf8);
    bind("mosquitto_want_write", m.want_write);
    bind("mosquitto_will_set", m.will_set);
    decltype(&::mosquitto_lib_init) init = nullptr;
    bind("mosquitto_lib_init", init);
    // Has to come before init is called, which may itself be the null one.
    if (missing) {
        opened.why = std::string("libmosquitto (") + KORDAVO_MOSQUITTO_SONAME + ") lacks " + missing;
        return opened;
    }
    if (const int rc = init(); rc != MOSQ_ERR_SUCCESS)
        opened.why = std::string("libmosquitto cannot start: ") + m.strerror(rc);
    return opened;
}

const TOpened& Opened() {
    // Concurrent first callers wait here until one of them has finished Open.
    static const TOpened opened = Open();
    return opened;
}

}  // namespace

std::string OpenMosquitto() { return Opened().why; }

const TMosquitto& Mosquitto() {
    const TOpened& opened = Opened();
    if (!opened.why.empty()) throw std::runtime_error(opened.why);
    return opened.calls;
}

}  // namespace publish
