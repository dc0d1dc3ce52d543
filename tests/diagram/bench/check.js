#!/usr/bin/env node
'use strict';
// Scores the layouts diagram_bench wrote for the graphs here and fails on any drawing
// defect or pair of wires run side by side closer than WIRE_SPACING, on a family graph
// drawn with more crossings than its known optimum, on a graph beyond its limits
// (limits.json: most crossings, widest drawing), and on figures that together take more
// than the allowed share of ELK Layered's crossings and wire length (elk-figures.json: ELK's
// figures for the same graphs), or any one figure whose wires are longer than its share of
// ELK's, or that together have more wires stepping out and back into their input than ELK's.
// Usage: node check.js GRAPHS_DIR LAYOUTS_DIR [--limits FILE] [--reference FILE]
const fs = require('fs');
const path = require('path');
const { loadGraph } = require('./lib/graph');
const { score, EPS } = require('./metrics');

// Two wires of different nets run side by side closer than this and merge on screen.
const WIRE_SPACING = 10;

// Pairs of parallel stretches of different nets that overlap along their run closer than
// WIRE_SPACING apart; a shared stretch of one net counts once.
function closeParallels(g, layout) {
  const pieces = [];
  const seen = new Set();
  const wires = new Map((layout.edges || []).map((e) => [e.id, e]));
  for (const e of g.edges) {
    const pts = (wires.get(e.id) || {}).points || [];
    const net = e.from.join('.');
    for (let i = 1; i < pts.length; i++) {
      const [a, b] = [pts[i - 1], pts[i]];
      const horizontal = Math.abs(a[1] - b[1]) <= EPS;
      if (!horizontal && Math.abs(a[0] - b[0]) > EPS) continue;
      const [at, run] = horizontal ? [1, 0] : [0, 1];
      const piece = { net, horizontal, at: a[at], lo: Math.min(a[run], b[run]), hi: Math.max(a[run], b[run]) };
      const key = JSON.stringify(piece);
      if (piece.hi - piece.lo > EPS && !seen.has(key)) { seen.add(key); pieces.push(piece); }
    }
  }
  const close = [];
  for (let i = 0; i < pieces.length; i++) {
    for (let j = i + 1; j < pieces.length; j++) {
      const [p, q] = [pieces[i], pieces[j]];
      const apart = Math.abs(p.at - q.at);
      if (p.net === q.net || p.horizontal !== q.horizontal || apart <= EPS || apart >= WIRE_SPACING - EPS) continue;
      if (Math.min(p.hi, q.hi) - Math.max(p.lo, q.lo) > EPS) {
        close.push(`wires from ${p.net} and ${q.net} run ${Math.round(apart * 10) / 10} apart at ${Math.round(p.at)}`);
      }
    }
  }
  return close;
}

// Wires that step a little way out from the box they enter and turn back into its top or
// bottom input: the last run enters vertically, the run before it crosses over, and the one
// before that heads the other way for less than STEP_AWAY.
const STEP_AWAY = 30;
function stepsBack(layout) {
  let count = 0;
  for (const e of layout.edges || []) {
    const p = (e.points || []).filter((q, i, all) => i === 0
      || Math.abs(q[0] - all[i - 1][0]) + Math.abs(q[1] - all[i - 1][1]) > EPS);
    if (p.length < 4) continue;
    const run = (i) => [p[i + 1][0] - p[i][0], p[i + 1][1] - p[i][1]];
    const [a, b, c] = [run(p.length - 4), run(p.length - 3), run(p.length - 2)];
    const vertical = (v) => Math.abs(v[0]) <= EPS;
    if (vertical(c) && Math.abs(b[1]) <= EPS && vertical(a) && a[1] * c[1] < 0 && Math.abs(a[1]) < STEP_AWAY) count++;
  }
  return count;
}

const DEFECTS = ['box_overlaps', 'wire_overlaps', 'through_box', 'touches', 'non_orthogonal', 'rtl_edges',
  'backtrack_edges', 'port_errors', 'missing', 'size_mismatch'];

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  if (at < 0) return null;
  const [, value] = args.splice(at, 2);
  return JSON.parse(fs.readFileSync(value, 'utf8'));
};
const limits = option('--limits') || {};
const reference = option('--reference');
const [graphsDir, layoutsDir] = args;
let failures = 0;
const totals = { crossings: 0, length: 0, elkCrossings: 0, elkLength: 0, steps: 0, elkSteps: 0 };
for (const file of fs.readdirSync(graphsDir).filter((f) => f.endsWith('.json')).sort()) {
  const g = loadGraph(path.join(graphsDir, file));
  const layoutFile = path.join(layoutsDir, `${g.name}.layout.json`);
  if (!fs.existsSync(layoutFile)) {
    console.log(`${g.name}: no layout written`);
    failures++;
    continue;
  }
  const layout = JSON.parse(fs.readFileSync(layoutFile, 'utf8'));
  const { figures, problems } = score(g, layout);
  const faults = DEFECTS.filter((k) => figures[k] !== 0).map((k) => `${k} ${figures[k]}`);
  const close = closeParallels(g, layout);
  if (close.length) {
    faults.push(`${close.length} wire pairs closer than ${WIRE_SPACING}`);
    problems.unshift(...close);
  }
  if (g.optimum_crossings !== undefined && figures.crossings !== g.optimum_crossings) {
    faults.push(`crossings ${figures.crossings}, optimum ${g.optimum_crossings}`);
  }
  const limit = limits[g.name] || {};
  if (limit.crossings !== undefined && figures.crossings > limit.crossings) {
    faults.push(`crossings ${figures.crossings}, at most ${limit.crossings}`);
  }
  if (limit.width !== undefined && figures.width > limit.width) {
    faults.push(`width ${Math.round(figures.width)}, at most ${limit.width}`);
  }
  if (reference && reference.figures[g.name]) {
    const share = figures.length / reference.figures[g.name].length;
    if (reference.figureLengthShare !== undefined && share > reference.figureLengthShare) {
      faults.push(`length ${figures.length} is ${share.toFixed(2)} of ELK's, at most ${reference.figureLengthShare}`);
    }
    totals.crossings += figures.crossings;
    totals.length += figures.length;
    totals.elkCrossings += reference.figures[g.name].crossings;
    totals.elkLength += reference.figures[g.name].length;
    totals.steps += stepsBack(layout);
    totals.elkSteps += reference.figures[g.name].stepsBack || 0;
  }
  console.log(`${g.name}: crossings ${figures.crossings}, bends ${figures.bends}, length ${figures.length}, `
    + `width ${Math.round(figures.width)}${faults.length ? ` -- ${faults.join(', ')}` : ''}`);
  for (const p of faults.length ? problems.slice(0, 5) : []) console.log(`  ${p}`);
  failures += faults.length ? 1 : 0;
}
if (reference) {
  const crossings = totals.crossings / totals.elkCrossings;
  const length = totals.length / totals.elkLength;
  const ok = crossings <= reference.crossingShare && length <= reference.lengthShare
    && totals.steps <= totals.elkSteps;
  console.log(`against ELK: crossings ${totals.crossings} / ${totals.elkCrossings} = ${crossings.toFixed(2)} `
    + `(at most ${reference.crossingShare}), length ${totals.length} / ${totals.elkLength} = ${length.toFixed(2)} `
    + `(at most ${reference.lengthShare}), wires stepping back into their input ${totals.steps} `
    + `(ELK ${totals.elkSteps})${ok ? '' : ' -- too far behind'}`);
  failures += ok ? 0 : 1;
}
process.exit(failures ? 1 : 0);
