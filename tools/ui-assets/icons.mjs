// Copies the icon catalogue's drawings out of the lock-pinned npm packs into
// shared/ui-contract/data/icons/<pack>/<name>.svg, with each pack's licence texts. The table
// shared/ui-contract/data/icons/catalog.tsv says which drawing stands for each name; the copied
// files are committed, so the build never runs npm.
//
//   cd tools/ui-assets && npm ci --ignore-scripts && node icons.mjs [OUT_DIR [NODE_MODULES]]
//
// OUT_DIR defaults to the committed data folder; tools/ui-assets/check writes elsewhere and compares.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const data = path.join(here, '..', '..', 'shared', 'ui-contract', 'data', 'icons');
const outRoot = process.argv[2] ?? data;
const modules = process.argv[3] ?? path.join(here, 'node_modules');
const pinned = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8')).dependencies;

// column of catalog.tsv, npm package, where a drawing lives, licence files
const PACKS = {
  lucide: { npm: 'lucide-static', file: (n) => `icons/${n}.svg`, licences: ['LICENSE'] },
  phosphor: { npm: '@phosphor-icons/core', file: (n, w) => (w === 'fill' ? `assets/fill/${n}-fill.svg` : `assets/regular/${n}.svg`),
              licences: ['LICENSE'] },
  carbon: { npm: '@carbon/icons', file: (n) => `svg/32/${n}.svg`, licences: ['LICENSE', 'NOTICE'] },
  tabler: { npm: '@tabler/icons', file: (n) => `icons/outline/${n}.svg`, licences: ['LICENSE'] },
};

function fail(message) {
  console.error(`icons.mjs: ${message}`);
  process.exit(1);
}

const lines = fs.readFileSync(path.join(data, 'catalog.tsv'), 'utf8').split('\n').filter((l) => l !== '');
const header = lines.shift().split('\t');
const want = ['name', 'mirrorable', 'phosphor', 'phosphor_weight', 'lucide', 'carbon', 'tabler'];
if (header.join('\t') !== want.join('\t')) fail(`catalog.tsv must start with the columns ${want.join(', ')}`);
const rows = lines.map((l, i) => {
  const cells = l.split('\t');
  if (cells.length !== want.length) fail(`catalog.tsv line ${i + 2} has ${cells.length} columns, not ${want.length}`);
  return Object.fromEntries(want.map((k, j) => [k, cells[j]]));
});
for (let i = 1; i < rows.length; ++i) {
  if (Buffer.compare(Buffer.from(rows[i - 1].name), Buffer.from(rows[i].name)) >= 0)
    fail(`catalog.tsv is not in byte order at "${rows[i].name}"`);
}

for (const [pack, spec] of Object.entries(PACKS)) {
  const root = path.join(modules, spec.npm);
  const version = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')).version;
  if (version !== pinned[spec.npm]) fail(`${spec.npm} is ${version}, package.json pins ${pinned[spec.npm]}: run npm ci`);
  const out = path.join(outRoot, pack);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  for (const licence of spec.licences) {
    const from = path.join(root, licence);
    if (fs.existsSync(from)) fs.copyFileSync(from, path.join(out, licence));
  }
  let copied = 0;
  for (const row of rows) {
    const source = row[pack];
    if (source === '') continue;
    const from = path.join(root, spec.file(source, row.phosphor_weight));
    if (!fs.existsSync(from)) fail(`${pack} has no drawing ${source} (for ${row.name})`);
    fs.copyFileSync(from, path.join(out, `${row.name}.svg`));
    ++copied;
  }
  console.log(`${pack} ${spec.npm}@${version}: ${copied} drawings`);
}
