#pragma once
// What every assistive client of the accessibility tests does on libatspi, as a screen reader
// would: connect to the bus, wait for an application, walk its tree by name or by a test, read
// names and roles, and invoke an action by its name. Nodes answered are new references.

#include <atspi/atspi.h>

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_test_support::atspi_client {

using Match = std::function<bool(AtspiAccessible*)>;

// The text, freed; empty for null.
std::string take(gchar* s);
std::string name_of(AtspiAccessible* a);
std::string role_of(AtspiAccessible* a);

// Connects to the accessibility bus and waits until an application of this name is on it. The
// error is a short sentence for the client's output, naming the applications that were there.
std::expected<AtspiAccessible*, std::string> connect(std::string_view application,
                                                      std::chrono::milliseconds wait = std::chrono::seconds(20));

// The first node at or below `root`, depth first, that `match` accepts, or null.
AtspiAccessible* find(AtspiAccessible* root, const Match& match);
AtspiAccessible* find(AtspiAccessible* root, std::string_view name);
// `find` again and again with the application's cache dropped, since the tree settles over the
// first frames; null when nothing matched within `wait`.
AtspiAccessible* wait_for(AtspiAccessible* app, const Match& match,
                          std::chrono::milliseconds wait = std::chrono::seconds(10));
AtspiAccessible* wait_for(AtspiAccessible* app, std::string_view name,
                          std::chrono::milliseconds wait = std::chrono::seconds(10));

// The node's action names in order.
std::vector<std::string> action_names(AtspiAccessible* a);
// Invokes the action of this name; false when the node has none or the bus refused the call.
bool do_action(AtspiAccessible* a, std::string_view name);
// Invokes the action of this name on each node as one batch, as a client that does not wait for
// its answers does: every call goes out before any answer is read. The answers in order, each false
// when its node has no such action or the bus refused the call.
std::vector<bool> do_actions_at_once(const std::vector<AtspiAccessible*>& nodes, std::string_view name);

// Serves the client's own bus connection, so that events reach its listeners, and asks `done`
// again and again until it answers true or `limit` passes; whether it did. With `app`, the
// application's cache is dropped before each look, since its tree follows its frames.
bool serve_until(const std::function<bool()>& done, AtspiAccessible* app = nullptr,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));

// Serves the client's own bus connection for a while, as one step of a client's own loop.
void pump(std::chrono::milliseconds span);

}  // namespace tovrin_test_support::atspi_client
