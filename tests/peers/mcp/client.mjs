// An AI client written with the official SDK, driving the gateway over stdio.
//   node client.mjs GATEWAY AGENTS_DIR
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const [gateway, agentsDir] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: gateway,
  args: ["--stdio"],
  env: { ...process.env, TOVRIN_MCP_DIR: agentsDir },
  stderr: "ignore",
});
const client = new Client({ name: "sdk-client", version: "1.0.0" });
await client.connect(transport);
assert.equal(client.getServerVersion().name, "tovrin-ai-mcp");
assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });

await client.ping();

const listed = await client.listTools();
assert.deepEqual(listed.tools.map((t) => t.name), ["tovrin_list_apps", "tovrin_find_tools", "tovrin_describe_tool", "tovrin_call_tool"]);

const call = (name, args) => client.callTool({ name, arguments: args });
const json = (result) => JSON.parse(result.content[0].text);

const apps = json(await call("tovrin_list_apps", {}));
assert.deepEqual(apps.apps.map((a) => a.app), ["sdkapp", "paged"]);

const found = json(await call("tovrin_find_tools", { query: "echo" }));
assert.deepEqual(found.tools[0], { app: "sdkapp", summary: "Echo the text back.", tool: "echo" });

const described = json(await call("tovrin_describe_tool", { app: "sdkapp", tool: "echo" }));
assert.equal(described.inputSchema.type, "object");

assert.deepEqual(await call("tovrin_call_tool", { app: "sdkapp", tool: "echo", arguments: { text: "hi" } }), {
  content: [{ type: "text", text: "hi" }],
});
assert.equal((await call("tovrin_call_tool", { app: "sdkapp", tool: "ping_client" })).content[0].text, "pinged");
const failed = await call("tovrin_call_tool", { app: "sdkapp", tool: "fail" });
assert.equal(failed.isError, true);
assert.equal(failed.content[0].text, "it failed");

// A changed tool list is read again on the next operation.
await call("tovrin_call_tool", { app: "sdkapp", tool: "grow" });
assert.equal(json(await call("tovrin_describe_tool", { app: "sdkapp", tool: "grown" })).name, "grown");

const paged = json(await call("tovrin_find_tools", { app: "paged", query: "", limit: 50 }));
assert.equal(paged.tools.length, 10);

const missing = await call("tovrin_describe_tool", { app: "sdkapp", tool: "nope" });
assert.equal(missing.content[0].text, "sdkapp has no tool `nope`; use tovrin_find_tools to look for one");

await assert.rejects(call("nope", {}), (e) => e instanceof McpError && e.code === -32602);
await assert.rejects(client.listResources(), (e) => e instanceof McpError && e.code === -32601);

// Seventeen slow calls at once: sixteen run, one is refused.
const slow = Array.from({ length: 17 }, () =>
  call("tovrin_call_tool", { app: "sdkapp", tool: "sleep", arguments: { seconds: 0.3 } }).then(
    () => "ok",
    (e) => e.code,
  ),
);
const outcomes = await Promise.all(slow);
assert.equal(outcomes.filter((o) => o === "ok").length, 16);
assert.deepEqual(outcomes.filter((o) => o !== "ok"), [-32000]);

await client.close();
console.log("sdk client: all checks passed");
