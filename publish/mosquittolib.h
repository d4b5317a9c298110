// libmosquitto, opened when publishing first needs it rather than with the
// program: the library brings OpenSSL with it (about 1.8 MiB of resident
// memory), of no use to an instrument that does not publish. Publishing
// makes its calls through Mosquitto(), never by their own names, so that
// nothing links the program to the library.
#pragma once

#include <mosquitto.h>

#include <string>

namespace publish {

// The calls of libmosquitto that publishing makes, bound from the library.
struct TMosquitto {
    decltype(&::mosquitto_connack_string) connack_string;
    decltype(&::mosquitto_connect) connect;
    decltype(&::mosquitto_connect_callback_set) connect_callback_set;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_int_option) int_option;
    decltype(&::mosquitto_loop) loop;
    decltype(&::mosquitto_loop_misc) loop_misc;
    decltype(&::mosquitto_loop_read) loop_read;
    decltype(&::mosquitto_loop_write) loop_write;
    decltype(&::mosquitto_new) create;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_publish_v5_callback_set) publish_v5_callback_set;
    decltype(&::mosquitto_reason_string) reason_string;
    decltype(&::mosquitto_socket) socket;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_tls_set) tls_set;
    decltype(&::mosquitto_username_pw_set) username_pw_set;
    decltype(&::mosquitto_validate_utf8) validate_utf8;
    decltype(&::mosquitto_want_write) want_write;
    decltype(&::mosquitto_will_set) will_set;
};

// Opens the library (by its soname, as the loader finds it), binds its
// calls and initialises it, once for the program; afterwards only says
// how that went. Why it cannot be used, empty when it can. From any thread.
std::string OpenMosquitto();

// The calls, the library opened first when it is not yet. Throws
// std::runtime_error, with what OpenMosquitto says, when it cannot be.
const TMosquitto& Mosquitto();

}  // namespace publish
