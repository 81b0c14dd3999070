// A suite app's MCP server written with the official SDK, as a peer of the gateway's client side.
//   node app.mjs            echo, sleep, fail, ping_client, grow
//   node app.mjs paged N    N tools served three to a page
//   node app.mjs tools FILE the tools listed in the JSON file FILE (a server answering what the gateway answers)
import { readFileSync } from "node:fs";
import { Server } from "@modelcontextprotocol/sdk/server/index.js";
import { StdioServerTransport } from "@modelcontextprotocol/sdk/server/stdio.js";
import { CallToolRequestSchema, ListToolsRequestSchema } from "@modelcontextprotocol/sdk/types.js";

const [mode, count] = process.argv.slice(2);
const server = new Server({ name: "sdk-app", version: "1.0.0" }, { capabilities: { tools: { listChanged: true } } });
const schema = { type: "object", properties: { text: { type: "string" }, seconds: { type: "number" } } };
let tools = [
  { name: "echo", description: "Echo the text back. Nothing else.", inputSchema: schema },
  { name: "sleep", description: "Wait a while.", inputSchema: schema },
  { name: "fail", description: "Fail on purpose.", inputSchema: schema },
  { name: "ping_client", description: "Ping the client in the middle of a call.", inputSchema: schema },
  { name: "grow", description: "Add a tool and announce it.", inputSchema: schema },
];
if (mode === "paged") tools = Array.from({ length: Number(count) }, (_, i) => ({ name: `tool_${i}`, inputSchema: schema }));
if (mode === "tools") tools = JSON.parse(readFileSync(count, "utf8"));

server.setRequestHandler(ListToolsRequestSchema, async (request) => {
  if (mode !== "paged") return { tools };
  const start = Number(request.params?.cursor ?? 0);
  const page = { tools: tools.slice(start, start + 3) };
  if (start + 3 < tools.length) page.nextCursor = String(start + 3);
  return page;
});

server.setRequestHandler(CallToolRequestSchema, async (request) => {
  const { name, arguments: args = {} } = request.params;
  const text = (t) => ({ content: [{ type: "text", text: t }] });
  switch (name) {
    case "echo":
      return text(String(args.text ?? ""));
    case "sleep":
      await new Promise((r) => setTimeout(r, 1000 * (args.seconds ?? 1)));
      return text("slept");
    case "fail":
      return { content: [{ type: "text", text: "it failed" }], isError: true };
    case "ping_client":
      await server.ping();
      return text("pinged");
    case "grow":
      tools.push({ name: "grown", description: "Added later.", inputSchema: schema });
      await server.sendToolListChanged();
      return text("grew");
    default:
      throw new Error(`no tool ${name}`);
  }
});

await server.connect(new StdioServerTransport());
