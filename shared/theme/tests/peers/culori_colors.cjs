// Answers colour questions with culori, an independent implementation, for the theme tests.
// Usage: node culori_colors.cjs <peers folder> <request.json>; prints one JSON object.
'use strict';
const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const [peers, requestFile] = process.argv.slice(2);
const culori = createRequire(path.join(peers, 'package.json'))('culori');
const request = JSON.parse(fs.readFileSync(requestFile, 'utf8'));

const toRgb = culori.converter('rgb');
const out = {
  colours: request.colours.map((hex) => {
    const lab = culori.oklab(hex);
    const lch = culori.oklch(hex);
    return {
      oklab: [lab.l, lab.a, lab.b],
      oklch: [lch.l, lch.c === undefined ? 0 : lch.c, lch.h === undefined ? 0 : lch.h],
    };
  }),
  contrasts: request.pairs.map(([a, b]) => culori.wcagContrast(a, b)),
  // Linear-free sRGB of OKLCh values, without any gamut handling.
  rgb: request.oklch.map(([l, c, h]) => {
    const rgb = toRgb({ mode: 'oklch', l, c, h });
    return [rgb.r, rgb.g, rgb.b];
  }),
};
process.stdout.write(JSON.stringify(out));
