#!/usr/bin/env node
'use strict';
// Scores the layouts diagram_bench wrote for the graphs here and fails on any drawing
// defect, or on a family graph drawn with more crossings than its known optimum.
// Usage: node check.js GRAPHS_DIR LAYOUTS_DIR
const fs = require('fs');
const path = require('path');
const { loadGraph } = require('./lib/graph');
const { score } = require('./metrics');

const DEFECTS = ['box_overlaps', 'wire_overlaps', 'through_box', 'touches', 'non_orthogonal', 'rtl_edges',
  'backtrack_edges', 'port_errors', 'missing', 'size_mismatch'];

const [graphsDir, layoutsDir] = process.argv.slice(2);
let failures = 0;
for (const file of fs.readdirSync(graphsDir).filter((f) => f.endsWith('.json')).sort()) {
  const g = loadGraph(path.join(graphsDir, file));
  const layoutFile = path.join(layoutsDir, `${g.name}.layout.json`);
  if (!fs.existsSync(layoutFile)) {
    console.log(`${g.name}: no layout written`);
    failures++;
    continue;
  }
  const { figures, problems } = score(g, JSON.parse(fs.readFileSync(layoutFile, 'utf8')));
  const faults = DEFECTS.filter((k) => figures[k] !== 0).map((k) => `${k} ${figures[k]}`);
  if (g.optimum_crossings !== undefined && figures.crossings !== g.optimum_crossings) {
    faults.push(`crossings ${figures.crossings}, optimum ${g.optimum_crossings}`);
  }
  console.log(`${g.name}: crossings ${figures.crossings}, bends ${figures.bends}${faults.length ? ` -- ${faults.join(', ')}` : ''}`);
  for (const p of faults.length ? problems.slice(0, 5) : []) console.log(`  ${p}`);
  failures += faults.length ? 1 : 0;
}
process.exit(failures ? 1 : 0);
