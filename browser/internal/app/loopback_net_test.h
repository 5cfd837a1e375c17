// A network of loopback only for tests that start the built browser or a
// whole application object: the built-in endpoints are placeholders in
// ranges a real neighbour may use, so such a test must never reach them.
// Linking loopback_net_test.cpp moves the test process, before main, into a
// network namespace of its own holding only "lo" (up); every process it
// starts stays there. An X display is still reached through its socket file.
// When no such namespace can be had, every test of the binary is skipped.
#pragma once

#include <cstdint>
#include <string>

namespace app::testing {

// Whether this process was moved into such a namespace; why not otherwise.
bool InLoopbackOnlyNetwork();
const std::string& LoopbackOnlyFailure();

// Moves the calling process (single-threaded) into a new network namespace
// with "lo" up: as root directly, otherwise inside a user namespace that
// maps this user to itself. False, with why set, when neither works.
bool EnterLoopbackOnlyNetwork(std::string* why);

// The names of every network interface this process can see.
std::string InterfaceNames();

// A counter of the namespace's "/proc/net/snmp" (or "/proc/net/snmp6" for
// names beginning with "Ip6"), e.g. ("Ip", "OutNoRoutes"); -1 when absent.
int64_t SnmpCounter(const std::string& group, const std::string& name);

}  // namespace app::testing
