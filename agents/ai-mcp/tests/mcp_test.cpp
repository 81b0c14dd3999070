// The MCP layer's replies as the lines they are written as.

#include "child.hpp"
#include "mcp.hpp"

#include <gtest/gtest.h>

namespace mcp_test {

using tovrin_ai_mcp::mcp::Json;

TEST(McpReplies, LinesAreTheRepliesSerialised) {
  // Fixed answers are set into their replies from copies serialised once: they must read as if written whole.
  const tovrin_ai_mcp::mcp::McpState state(tovrin_ai_mcp::apps::Hub::with_connector({}, {}, nullptr));
  const char* requests[] = {
      R"({"jsonrpc":"2.0","id":7,"method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":-3,"method":"tools/list","params":{}})",
      R"({"jsonrpc":"2.0","id":1.5,"method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":"\u00fc\u2028\"\\","method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":null,"method":"tools/list"})",
      R"({"jsonrpc":"1.0","id":1,"method":"tools/list"})",
      R"({"jsonrpc":"2.0","method":"tools/list"})",
      R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
      R"({"jsonrpc":"2.0","id":"x","method":"ping","params":{"_meta":{}}})",
      R"({"jsonrpc":"2.0","method":"ping"})",
      R"({"jsonrpc":"2.0","id":3,"method":"Ping"})",
  };
  for (const char* text : requests) {
    SCOPED_TRACE(text);
    const auto request = Json::parse(text);
    const auto reply = state.handle(request);
    std::optional<std::string> line;
    Json taken = request;
    state.reply(taken, [&](const std::string* l) {
      if (l) line = *l;
    });
    ASSERT_EQ(reply.has_value(), line.has_value());
    if (reply) {
      EXPECT_EQ(*line, tovrin_ai_mcp::apps::child::encode(*reply));
    }
  }
}

}  // namespace mcp_test
