// Drives vesk-browser-mcp with the MCP TypeScript SDK's own stdio client, against a stand-in
// browser on a private Unix socket. Usage: node sdk_client.mjs <tool server>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const toolServer = process.argv[2];
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-sdk-'));
fs.chmodSync(folder, 0o700);
const socketPath = path.join(folder, 'browser.sock');
const token = 'f'.repeat(64);

const requests = [];
const browser = net.createServer((socket) => {
  let data = '';
  socket.on('data', (chunk) => {
    data += chunk;
    const end = data.indexOf('\n');
    if (end < 0) return;
    const request = JSON.parse(data.slice(0, end));
    requests.push(request);
    const reply =
      request.command === 'tabs'
        ? { tabs: [{ url: 'http://127.0.0.1/', tab: 'AB', title: 'T', status: 'Ready' }] }
        : { error: 'The tab does not belong to this task or has been closed.' };
    socket.end(JSON.stringify(reply) + '\n');
  });
});
await new Promise((resolve) => browser.listen(socketPath, resolve));

function capability(name, allowInteraction) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, JSON.stringify({ socket: socketPath, token, allowInteraction }), { mode: 0o600 });
  return file;
}

async function connect(args) {
  const client = new Client({ name: 'sdk-check', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: toolServer, args, stderr: 'inherit' }));
  return client;
}

const textOf = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
};

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n${error.stack}`);
  }
}

await check('an interactive task gets seven tools and its calls reach the browser', async () => {
  const client = await connect(['--connection', capability('interactive.json', 'true')]);
  try {
    assert.deepEqual(client.getServerVersion(), { name: 'vesk_browser', version: '0.1.0' });
    assert.match(client.getInstructions(), /isolated background tabs in Vesk/);
    assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });
    await client.ping();

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), ['tabs', 'open', 'navigate', 'read', 'click', 'type', 'close']);
    const type = tools.find((tool) => tool.name === 'type');
    assert.deepEqual(type.inputSchema.required, ['tab', 'element', 'text']);
    assert.equal(type.inputSchema.additionalProperties, false);
    assert.deepEqual(type.annotations, { readOnlyHint: false, destructiveHint: true, openWorldHint: true });

    const tabs = await client.callTool({ name: 'tabs', arguments: {} });
    assert.equal(tabs.isError, false);
    assert.equal(textOf(tabs), '{"tabs":[{"status":"Ready","tab":"AB","title":"T","url":"http://127.0.0.1/"}]}');
    assert.deepEqual(requests.at(-1), { token, command: 'tabs', arguments: {} });

    const read = await client.callTool({ name: 'read', arguments: { tab: 'CD' } });
    assert.equal(read.isError, true);
    assert.equal(textOf(read), 'The tab does not belong to this task or has been closed.');
    assert.deepEqual(requests.at(-1), { token, command: 'read', arguments: { tab: 'CD' } });
  } finally {
    await client.close();
  }
});

await check('a reading-only task gets five tools and no click', async () => {
  const client = await connect(['--connection', capability('reading.json', 'false')]);
  try {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((tool) => tool.name), ['tabs', 'open', 'navigate', 'read', 'close']);
    const before = requests.length;
    const click = await client.callTool({ name: 'click', arguments: { tab: 'AB', element: 'e1' } });
    assert.equal(click.isError, true);
    assert.equal(textOf(click), 'Unknown browser tool.');
    assert.equal(requests.length, before);
  } finally {
    await client.close();
  }
});

await check('a server started without a connection explains how to launch it', async () => {
  const client = await connect([]);
  try {
    const tabs = await client.callTool({ name: 'tabs', arguments: {} });
    assert.equal(tabs.isError, true);
    assert.equal(textOf(tabs), 'Launch this helper through a Vesk agent session.');
  } finally {
    await client.close();
  }
});

browser.close();
fs.rmSync(folder, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
