// The protocol agent: the debugging protocol's Runtime and Debugger domains over the engine's Debugger API. It runs
// in the inspector's own debugger global and evaluates to {dispatch(text), detach()}.
//
// Lines and columns: the protocol counts both from 0, the Debugger API counts lines from 1.
// The agent attaches to the engine's global when the debugger first enables a domain and lets go when it leaves,
// so an engine without a debugger runs without any debugging hook.
#include "platform/jaspel/Inspector.h"

namespace cp::jaspel {

namespace {

constexpr std::string_view kAgent = R"agent((function () {
'use strict';
const native = __inspector;
const debuggee = __debuggee;
const CONTEXT_ID = 1;

const dbg = new Debugger();
dbg.uncaughtExceptionHook = (e) => {
  native.log('agent failure: ' + e + (e && e.stack ? '\n' + e.stack : ''));
  return undefined;
};

let gw = null;                  // the engine's global as a Debugger.Object while attached
let runtimeEnabled = false, debuggerEnabled = false;
let breakpointsActive = true, skipAllPauses = false;
let pauseOnExceptions = 'none';
let paused = null;              // {frames, reason, data, hitBreakpoints, serial, detached}
let pauseSerial = 0;
let evaluating = 0;             // > 0 while the debugger's own evaluations run: no pause, no exception report
let lastThrow = null;           // the exception being unwound: {value, frames}
let pauseAtNextStatement = false;

const records = new Map();      // Debugger.Source -> {id, source, url, lines}
const recordsById = new Map();
let nextScriptId = 1;
const breakpoints = new Map();  // id -> breakpoint
let nextBreakpointId = 1;
const objects = new Map();      // objectId -> {value (Debugger.Object) | envs (a scope's environments), group}
let nextObjectId = 1;
const consoleFunctions = new Map();  // Debugger.Object of a console method -> its message type
let consoleHandlers = [];       // [{script, handler}]
let stepFrames = [];            // frames given step hooks, cleared at the next pause or resume
let nextExceptionId = 1;

class ProtocolError extends Error {
  constructor(code, message) { super(message); this.code = code; }
}
const invalid = (message) => new ProtocolError(-32602, message);
const notPaused = () => new ProtocolError(-32000, 'Can only perform operation while paused.');

function send(message) { native.send(JSON.stringify(message)); }
function event(method, params) { send({method, params}); }

// ---- attaching ----

function attach() {
  if (gw) return;
  gw = dbg.addDebuggee(debuggee);
  dbg.onNewScript = onNewScript;
  dbg.onDebuggerStatement = (frame) => maybePause(frame, 'other', {});
  dbg.onExceptionUnwind = onExceptionUnwind;
  hookConsole();
}

function detach() {
  runtimeEnabled = debuggerEnabled = false;
  pauseAtNextStatement = false;
  breakpointsActive = true;
  skipAllPauses = false;
  pauseOnExceptions = 'none';
  clearStepping();
  breakpoints.clear();
  objects.clear();
  records.clear();
  recordsById.clear();
  consoleFunctions.clear();
  consoleHandlers = [];
  lastThrow = null;
  if (paused) {
    // The debugger left while the script is paused: it goes on once its hook returns.
    paused.detached = true;
    native.leavePause();
    return;
  }
  release();
}

function release() {
  if (!gw) return;
  dbg.onNewScript = undefined;
  dbg.onDebuggerStatement = undefined;
  dbg.onExceptionUnwind = undefined;
  dbg.onEnterFrame = undefined;
  dbg.clearAllBreakpoints();
  dbg.removeAllDebuggees();
  gw = null;
}

// ---- scripts ----

function recordOf(source, script) {
  let rec = records.get(source);
  if (rec) return rec;
  rec = {id: String(nextScriptId++), source, url: urlOf(source), lines: null, lastLength: 0,
         isModule: isModuleSource(source, script)};
  records.set(source, rec);
  recordsById.set(rec.id, rec);
  if (debuggerEnabled) announce(rec);
  return rec;
}

// What debuggers see of a script's name: the resolver's URL of the file it read; for a built-in module one that
// names no file on disk; else the name it was compiled under.
function urlOf(source) {
  const name = source.url || '';
  if (builtinUrl(name)) return 'jaspel:' + name.slice(name.lastIndexOf('jaspel/') + 'jaspel/'.length);
  return native.urlOf(name) || name;
}

// Lines and the last line's length, counted once (the text itself stays the engine's).
function lineCount(rec) {
  if (rec.lines === null) {
    const text = rec.source.text;
    let lines = 1, lastStart = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) {
      ++lines;
      lastStart = at + 1;
    }
    rec.lines = lines;
    rec.lastLength = text.length - lastStart;
  }
  return rec.lines;
}

function hashOf(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; ++i) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return (h >>> 0).toString(16).padStart(8, '0');
}

function announce(rec) {
  const text = rec.source.text;
  const lines = lineCount(rec);
  event('Debugger.scriptParsed', {
    scriptId: rec.id, url: rec.url, startLine: 0, startColumn: 0, endLine: lines - 1,
    endColumn: rec.lastLength, executionContextId: CONTEXT_ID, hash: hashOf(text), length: text.length,
    isModule: rec.isModule,
  });
}

// A module's top-level script says so; the source alone does not.
function isModuleSource(source, script) {
  if (script && script.isModule) return true;
  try {
    return dbg.findScripts({source}).some((s) => s.isModule);
  } catch (e) {
    return false;
  }
}

function knownSources() {
  if (typeof dbg.findSources === 'function') return dbg.findSources();
  return [...new Set(dbg.findScripts().map((s) => s.source))];
}

function onNewScript(script) {
  const rec = recordOf(script.source, script);
  for (const bp of breakpoints.values())
    if (matches(bp, rec)) {
      const location = place(bp, rec);
      if (location) event('Debugger.breakpointResolved', {breakpointId: bp.id, location});
    }
}

function scriptRecord(scriptId) {
  const rec = recordsById.get(String(scriptId));
  if (!rec) throw new ProtocolError(-32000, 'No script for id: ' + scriptId);
  return rec;
}

// ---- locations ----

function metadata(script, offset) {
  if (typeof script.getOffsetMetadata === 'function') return script.getOffsetMetadata(offset);
  const loc = script.getOffsetLocation(offset);
  return {lineNumber: loc.lineNumber, columnNumber: loc.columnNumber, isStepStart: !!loc.isEntryPoint};
}

function frameLocation(frame) {
  const m = metadata(frame.script, frame.offset);
  return {scriptId: recordOf(frame.script.source).id, lineNumber: m.lineNumber - 1, columnNumber: m.columnNumber};
}

// ---- breakpoints ----

function urlMatches(wanted, url) {
  if (wanted === url) return true;
  const strip = (u) => u.startsWith('file://') ? decodeURIComponent(u.slice(7)) : u;
  return strip(wanted) === strip(url);
}

function matches(bp, rec) {
  if (bp.scriptId !== undefined) return bp.scriptId === rec.id;
  // The name the script was compiled under matches too: a debugger may have it from a stack trace.
  if (bp.url !== undefined) return urlMatches(bp.url, rec.url) || urlMatches(bp.url, rec.source.url || '');
  if (bp.urlRegex !== undefined) return bp.urlRegex.test(rec.url) || bp.urlRegex.test(rec.source.url || '');
  if (bp.scriptHash !== undefined) return hashOf(rec.source.text) === bp.scriptHash;
  return false;
}

// The first place to stop at on the breakpoint's line, at or after its column; a line without one moves the
// breakpoint down to the next line that has one, as debuggers expect.
function place(bp, rec) {
  const total = lineCount(rec);
  for (let line = bp.line + 1; line <= total && line <= bp.line + 100; ++line) {
    let best = null;
    for (const script of dbg.findScripts({source: rec.source, line})) {
      for (const p of script.getPossibleBreakpoints({line})) {
        if (line === bp.line + 1 && p.columnNumber < bp.column) continue;
        if (!best || p.columnNumber < best.p.columnNumber) best = {script, p};
      }
    }
    if (!best) continue;
    if (!best.script.getBreakpoints(best.p.offset).includes(bp.handler)) best.script.setBreakpoint(best.p.offset, bp.handler);
    const location = {scriptId: rec.id, lineNumber: line - 1, columnNumber: best.p.columnNumber};
    if (!bp.locations.some((l) => l.scriptId === location.scriptId && l.lineNumber === location.lineNumber &&
                                  l.columnNumber === location.columnNumber))
      bp.locations.push(location);
    return location;
  }
  return null;
}

function newBreakpoint(fields, p) {
  if (!Number.isInteger(p.lineNumber) || p.lineNumber < 0) throw invalid('lineNumber must be a non-negative integer');
  if (p.columnNumber !== undefined && (!Number.isInteger(p.columnNumber) || p.columnNumber < 0))
    throw invalid('columnNumber must be a non-negative integer');
  if (p.condition !== undefined && typeof p.condition !== 'string') throw invalid('condition must be a string');
  const bp = Object.assign({
    id: String(nextBreakpointId++) + ':' + p.lineNumber + ':' + (p.columnNumber || 0),
    line: p.lineNumber, column: p.columnNumber || 0, condition: p.condition || '', locations: [],
  }, fields);
  bp.handler = {hit: (frame) => breakpointHit(bp, frame)};
  breakpoints.set(bp.id, bp);
  for (const rec of records.values()) if (matches(bp, rec)) place(bp, rec);
  return bp;
}

function breakpointHit(bp, frame) {
  if (paused || evaluating || !breakpointsActive || skipAllPauses || !debuggerEnabled) return undefined;
  if (bp.condition) {
    let completion;
    ++evaluating;
    try { completion = frame.eval(bp.condition); } finally { --evaluating; }
    if (!completion || !('return' in completion) || !truthy(completion.return)) return undefined;
  }
  return pause(frame, 'other', {hitBreakpoints: [bp.id]});
}

function truthy(v) { return v instanceof Debugger.Object ? true : !!v; }

function removeBreakpoint(bp) {
  for (const script of dbg.findScripts()) script.clearBreakpoint(bp.handler);
  breakpoints.delete(bp.id);
}

// ---- pausing and stepping ----

function maybePause(frame, reason, extra) {
  if (paused || evaluating || !debuggerEnabled || !breakpointsActive || skipAllPauses) return undefined;
  return pause(frame, reason, extra);
}

// Stops the script at `frame` until the debugger resumes it (or leaves). Returns the hook's resumption value.
function pause(frame, reason, extra) {
  pauseAtNextStatement = false;
  clearStepping();
  const frames = [];
  for (let f = frame; f; f = f.older) if (f.script) frames.push(f);
  paused = {frames, reason, data: extra.data, hitBreakpoints: extra.hitBreakpoints || [], serial: ++pauseSerial,
            detached: false, step: null};
  let goOn = true;
  try {
    sendPaused();
  } catch (e) {
    // Not told, the debugger would never resume it: the script goes on.
    native.log('cannot describe the pause: ' + e);
    paused = null;
    releaseGroup('backtrace');
    return undefined;
  }
  goOn = native.pauseLoop();
  const state = paused;
  paused = null;
  releaseGroup('backtrace');
  if (state.detached) {
    release();
    return undefined;
  }
  if (debuggerEnabled) event('Debugger.resumed', {});
  if (!goOn) return null;  // the host stops the script
  if (state.step) state.step();
  return undefined;
}

function sendPaused() {
  if (!paused || !debuggerEnabled) return;
  const params = {callFrames: paused.frames.map(callFrame), reason: paused.reason, hitBreakpoints: paused.hitBreakpoints};
  if (paused.data) params.data = paused.data;
  event('Debugger.paused', params);
}

function isStepStart(frame) { return metadata(frame.script, frame.offset).isStepStart; }

// A step ends in a pause even with breakpoints switched off; only skipAllPauses passes it by.
function stepPause(frame) {
  if (paused || evaluating || !debuggerEnabled || skipAllPauses) return undefined;
  return pause(frame, 'other', {});
}

function stopAtFirstStep(frame) {
  stepFrames.push(frame);
  frame.onStep = function () { return isStepStart(this) ? stepPause(this) : undefined; };
  frame.onPop = onPopWhileStepping;
}

// Leaving a frame while stepping stops at the caller's next statement, or in the next script to run. The
// built-in modules are the host's machinery (the timers' tick calls the game's callbacks): a step passes
// through them to the game's caller beyond, or to the next game code that they or the host run.
function onPopWhileStepping() {
  let older = this.older;
  while (older && !steppable(older)) older = older.older;
  if (older) stopAtFirstStep(older);
  if (!older || older !== this.older) stopAtNextStatement();
  return undefined;
}

function stopAtNextStatement() {
  dbg.onEnterFrame = (frame) => {
    if (!steppable(frame)) return undefined;
    dbg.onEnterFrame = undefined;
    stopAtFirstStep(frame);
    return undefined;
  };
}

function steppable(frame) { return !!frame.script && !builtinUrl(frame.script.source.url); }

// Built-ins are "jaspel/NAME" or, read from a file, a path that ends so.
function builtinUrl(url) { return /(^|[\\/])jaspel\/[^\\/]*$/.test(url || ''); }

function clearStepping() {
  for (const f of stepFrames) {
    // A frame that is gone has no hooks left (and refuses the writes).
    try { f.onStep = undefined; } catch (e) { /* gone */ }
    try { f.onPop = undefined; } catch (e) { /* gone */ }
  }
  stepFrames = [];
  clearRunTo();
  if (!pauseAtNextStatement) dbg.onEnterFrame = undefined;
}

function step(kind) {
  if (!paused) throw notPaused();
  const frame = paused.frames[0];
  const start = metadata(frame.script, frame.offset);
  paused.step = () => {
    if (kind !== 'out') {
      stepFrames.push(frame);
      frame.onStep = function () {
        const m = metadata(this.script, this.offset);
        if (!m.isStepStart || (m.lineNumber === start.lineNumber && m.columnNumber === start.columnNumber)) return undefined;
        return stepPause(this);
      };
    }
    stepFrames.push(frame);
    frame.onPop = onPopWhileStepping;
    if (kind === 'into') stopAtNextStatement();
  };
  native.leavePause();
}

function inCatchScope(frame) {
  try {
    return frame.script.isInCatchScope(frame.offset);
  } catch (e) {
    return false;
  }
}

// A built-in module's hook that the host called (the timers' tick, say) catches only to log what the game's
// code left unhandled: its catch does not make a throw caught.
function reportsOnly(frame) {
  return !frame.older && builtinUrl(frame.script.source.url);
}

function onExceptionUnwind(frame, value) {
  if (paused || evaluating) return undefined;
  // Called again for each frame the same exception unwinds into: decide once.
  if (lastThrow && lastThrow.value === value && lastThrow.frames.includes(frame)) return undefined;
  const frames = [];
  for (let f = frame; f; f = f.older) if (f.script) frames.push(f);
  lastThrow = {value, frames};
  const caught = frames.some((f) => !reportsOnly(f) && inCatchScope(f));
  if (!caught && runtimeEnabled) {
    const loc = frameLocation(frame);
    const rec = recordsById.get(loc.scriptId);
    event('Runtime.exceptionThrown', {timestamp: Date.now(), exceptionDetails: {
      exceptionId: nextExceptionId++, text: 'Uncaught', lineNumber: loc.lineNumber, columnNumber: loc.columnNumber,
      scriptId: loc.scriptId, url: rec ? rec.url : '', exception: remote(value, 'console'),
      executionContextId: CONTEXT_ID, stackTrace: {callFrames: frames.map(stackFrame)},
    }});
  }
  if (pauseOnExceptions === 'all' || (pauseOnExceptions === 'uncaught' && !caught))
    return maybePause(frame, 'exception', {data: remote(value, 'backtrace')});
  return undefined;
}

// ---- console ----

const CONSOLE_TYPES = {log: 'log', info: 'info', debug: 'debug', warn: 'warning', error: 'error', trace: 'trace',
                       assert: 'assert'};

// A breakpoint that never pauses on each console method reports its calls with their arguments as objects.
function hookConsole() {
  const desc = gw.getOwnPropertyDescriptor('console');
  const consoleObject = desc && desc.value;
  if (!(consoleObject instanceof Debugger.Object)) return;
  const hooked = new Set();
  for (const name of Object.keys(CONSOLE_TYPES)) {
    const d = consoleObject.getOwnPropertyDescriptor(name);
    const fn = d && d.value;
    if (!(fn instanceof Debugger.Object) || !fn.script) continue;
    consoleFunctions.set(fn, CONSOLE_TYPES[name]);
    const script = fn.script;
    if (hooked.has(script)) continue;
    hooked.add(script);
    // At the very first instruction: once a rest parameter is made, the frame's first argument reads as it.
    const handler = {hit: consoleCalled};
    script.setBreakpoint(0, handler);
    consoleHandlers.push({script, handler});
  }
}

function consoleCalled(frame) {
  const type = consoleFunctions.get(frame.callee);
  if (!type || !runtimeEnabled) return undefined;
  let args = frame.arguments ? [...frame.arguments] : [];
  if (type === 'assert') {
    if (truthy(args[0])) return undefined;
    args = args.slice(1);
  }
  const callers = [];
  for (let f = frame.older; f; f = f.older) if (f.script) callers.push(f);
  event('Runtime.consoleAPICalled', {type, args: args.map((a) => runtime.consoleArgument(remote(a, 'console'))),
                                     executionContextId: CONTEXT_ID,
                                     timestamp: Date.now(), stackTrace: {callFrames: callers.map(stackFrame)}});
  return undefined;
}

// ---- values ----

function keep(entry, group) {
  const id = String(nextObjectId++);
  entry.group = group || 'console';
  objects.set(id, entry);
  return id;
}

function releaseGroup(group) {
  for (const [id, entry] of objects) if (entry.group === group) objects.delete(id);
}

function lookup(objectId) {
  const entry = objects.get(String(objectId));
  if (!entry) throw new ProtocolError(-32000, 'Could not find object with given id');
  return entry;
}

// A data property along the prototype chain, read without running any getter.
function dataProperty(obj, name) {
  for (let o = obj, depth = 0; o && depth < 32; o = o.proto, ++depth) {
    if (o.isProxy) return undefined;
    const d = o.getOwnPropertyDescriptor(name);
    if (d) return 'value' in d ? d.value : undefined;
  }
  return undefined;
}

function className(obj) {
  const ctor = dataProperty(obj, 'constructor');
  if (ctor instanceof Debugger.Object && ctor.callable) return ctor.name || obj.class;
  return obj.class;
}

function describe(obj) {
  if (obj.isProxy) return {type: 'object', subtype: 'proxy', className: 'Object', description: 'Proxy'};
  if (obj.callable) {
    const name = obj.name || obj.displayName || '';
    return {type: 'function', className: 'Function', description: obj.script ? 'function ' + name + '() { ... }'
                                                                             : 'function ' + name + '() { [native code] }'};
  }
  const cls = obj.class;
  if (cls === 'Array') {
    const length = dataProperty(obj, 'length');
    return {type: 'object', subtype: 'array', className: 'Array', description: 'Array(' + length + ')'};
  }
  if (obj.isError || cls === 'Error') {
    const name = dataProperty(obj, 'name'), message = dataProperty(obj, 'message');
    const text = (typeof name === 'string' ? name : 'Error') + (typeof message === 'string' && message ? ': ' + message : '');
    const stack = dataProperty(obj, 'stack');
    return {type: 'object', subtype: 'error', className: className(obj),
            description: typeof stack === 'string' && stack ? text + '\n' + stack : text};
  }
  const subtypes = {Date: 'date', RegExp: 'regexp', Map: 'map', Set: 'set', WeakMap: 'weakmap', WeakSet: 'weakset',
                    Promise: 'promise', ArrayBuffer: 'arraybuffer', DataView: 'dataview'};
  const r = {type: 'object', className: className(obj), description: className(obj)};
  if (subtypes[cls]) r.subtype = subtypes[cls];
  if (cls !== 'Array' && /Array$/.test(cls)) r.subtype = 'typedarray';
  return r;
}

function remote(v, group) {
  switch (typeof v) {
    case 'undefined': return {type: 'undefined'};
    case 'string': return {type: 'string', value: v};
    case 'boolean': return {type: 'boolean', value: v};
    case 'bigint': return {type: 'bigint', unserializableValue: v + 'n', description: v + 'n'};
    case 'symbol': return {type: 'symbol', description: v.toString()};
    case 'number':
      if (Number.isFinite(v) && !Object.is(v, -0)) return {type: 'number', value: v, description: String(v)};
      return {type: 'number', unserializableValue: Object.is(v, -0) ? '-0' : String(v), description: Object.is(v, -0) ? '-0' : String(v)};
  }
  if (v === null) return {type: 'object', subtype: 'null', value: null};
  if (!(v instanceof Debugger.Object)) {
    // What the Debugger API says of a binding it cannot read.
    if (v.optimizedOut) return {type: 'undefined', description: '<optimized out>'};
    if (v.uninitialized) return {type: 'undefined', description: '<uninitialized>'};
    return {type: 'undefined'};
  }
  const r = describe(v);
  r.objectId = keep({value: v}, group);
  return r;
}

function byValue(v) { return runtime.byValue(v); }

function resultOf(completion, params, group) {
  if (completion === null) return {result: {type: 'undefined'}, exceptionDetails: {
    exceptionId: nextExceptionId++, text: 'Execution was terminated', lineNumber: 0, columnNumber: 0}};
  const toRemote = (v) => params.returnByValue ? byValue(v) : remote(v, group);
  if ('throw' in completion) {
    const exception = remote(completion.throw, group);
    return {result: exception, exceptionDetails: {exceptionId: nextExceptionId++, text: 'Uncaught', lineNumber: 0,
                                                  columnNumber: 0, exception, executionContextId: CONTEXT_ID}};
  }
  return {result: toRemote(completion.return)};
}

function evaluating_(body) {
  ++evaluating;
  try { return body(); } finally { --evaluating; }
}

function propertyDescriptor(name, d, group) {
  const p = {name: String(name), configurable: !!d.configurable, enumerable: !!d.enumerable, isOwn: true};
  if ('value' in d) {
    p.value = remote(d.value, group);
    p.writable = !!d.writable;
  } else {
    if (d.get !== undefined) p.get = remote(d.get, group);
    if (d.set !== undefined) p.set = remote(d.set, group);
  }
  return p;
}

function propertiesOf(entry, params) {
  const group = entry.group;
  if (entry.envs) {
    if (entry.envs[0].type !== 'declarative') return propertiesOf({value: entry.envs[0].object, group}, params);
    const result = [], seen = new Set();
    for (const env of entry.envs) {
      for (const name of env.names()) {
        if (seen.has(name)) continue;  // an inner binding hides an outer one of the same name
        seen.add(name);
        let value;
        try { value = env.getVariable(name); } catch (e) { value = {optimizedOut: true}; }
        result.push({name, value: remote(value, group), writable: true, configurable: false, enumerable: true,
                     isOwn: true});
      }
    }
    return {result};
  }
  const obj = entry.value;
  if (obj.isProxy) return {result: [], internalProperties: [
    {name: '[[Target]]', value: remote(obj.proxyTarget, group)}, {name: '[[Handler]]', value: remote(obj.proxyHandler, group)}]};
  const result = [];
  const keys = [...obj.getOwnPropertyNames(), ...(obj.getOwnPropertySymbols ? obj.getOwnPropertySymbols() : [])];
  for (const key of keys) {
    const d = obj.getOwnPropertyDescriptor(key);
    if (!d) continue;
    if (params.accessorPropertiesOnly && 'value' in d) continue;
    const p = propertyDescriptor(typeof key === 'symbol' ? key.toString() : key, d, group);
    if (typeof key === 'symbol') p.symbol = remote(key);
    result.push(p);
  }
  const internalProperties = [];
  if (obj.proto) internalProperties.push({name: '[[Prototype]]', value: remote(obj.proto, group)});
  return {result, internalProperties};
}

// ---- frames and scopes ----

function functionName(frame) {
  if (frame.type !== 'call' || !frame.callee) return '';
  return frame.callee.name || frame.callee.displayName || '';
}

function stackFrame(frame) {
  const loc = frameLocation(frame);
  return {functionName: functionName(frame), scriptId: loc.scriptId, url: recordsById.get(loc.scriptId).url,
          lineNumber: loc.lineNumber, columnNumber: loc.columnNumber};
}

// The engine does not name a module's environment: it is the one a module's code sees just inside the global
// lexical environment.
function isModuleEnvironment(env, frame) {
  if (env.type !== 'declarative' || env.scopeKind || isFunctionEnvironment(env)) return false;
  const parent = env.parent;
  if (!parent || parent.type !== 'declarative' || !parent.parent || parent.parent.type !== 'object') return false;
  const rec = records.get(frame.script.source);
  return !!rec && rec.isModule;
}

function isFunctionEnvironment(env) {
  try { return !!(env.calleeScript || env.callee); } catch (e) { return false; }
}

// Scopes as debuggers show them: a function's parameters, its body's declarations and its `arguments` are one
// "local" scope (the engine keeps them in two environments), inner blocks come before it, outer functions after.
function scopeChain(frame, group) {
  const chain = [];
  const scope = (type, envs) => chain.push({type, object: {type: 'object', className: 'Object', description: 'Scope',
                                                          objectId: keep({envs}, group)}});
  let inner = frame.type === 'call';
  let local = [];
  for (let env = frame.environment; env; env = env.parent) {
    if (env.type === 'object') { chain.push({type: 'global', object: remote(env.object, group)}); continue; }
    if (env.type === 'with') { scope('with', [env]); continue; }
    if (env.scopeKind === 'catch') { scope('catch', [env]); continue; }
    if (inner) {
      if (isFunctionEnvironment(env)) {
        local.push(env);
        scope('local', local);
        inner = false;
      } else if (env.scopeKind === 'function lexical') {
        local.push(env);
      } else {
        scope('block', [env]);
      }
      continue;
    }
    if (env.scopeKind === 'module' || isModuleEnvironment(env, frame)) scope('module', [env]);
    else if (env.parent && env.parent.type === 'object') scope('script', [env]);
    else if (isFunctionEnvironment(env)) scope('closure', [env]);
    else scope(frame.type === 'call' ? 'closure' : 'block', [env]);
  }
  return chain;
}

function callFrame(frame, index) {
  const loc = frameLocation(frame);
  let self;
  try { self = frame.this; } catch (e) { self = undefined; }
  return {callFrameId: paused.serial + ':' + index, functionName: functionName(frame), location: loc,
          url: recordsById.get(loc.scriptId).url, scopeChain: scopeChain(frame, 'backtrace'),
          this: remote(self, 'backtrace'), canBeRestarted: false};
}

function pausedFrame(callFrameId) {
  if (!paused) throw notPaused();
  const [serial, index] = String(callFrameId).split(':').map(Number);
  const frame = serial === paused.serial ? paused.frames[index] : undefined;
  if (!frame) throw new ProtocolError(-32000, 'Invalid call frame id');
  return frame;
}

// ---- changing a paused frame's variables, running to a location ----

// A protocol call argument as a value of the game's side.
function debuggeeValue(a) {
  if (!a || typeof a !== 'object') throw invalid('newValue expected');
  if (a.objectId !== undefined) {
    const e = lookup(a.objectId);
    return e.envs ? e.envs[0].object : e.value;
  }
  if (a.unserializableValue !== undefined) {
    const u = String(a.unserializableValue);
    if (!/^(-?Infinity|NaN|-0|-?\d+n)$/.test(u)) throw invalid('Invalid unserializableValue: ' + u);
    return u.endsWith('n') ? BigInt(u.slice(0, -1)) : Number(u === '-0' ? -0 : u);
  }
  const v = a.value;
  if (v === null || typeof v !== 'object') return v;
  // Made on the game's side, so that the game's code gets an object of its own (parsed: a literal would take
  // a "__proto__" key for the prototype).
  const made = evaluating_(() => gw.executeInGlobalWithBindings('JSON.parse(text)', {text: JSON.stringify(v)}));
  if (!made || !('return' in made)) throw invalid('newValue cannot be made');
  return made.return;
}

function setVariableValue(p) {
  const frame = pausedFrame(need(p, 'callFrameId', 'string'));
  const name = need(p, 'variableName', 'string');
  const scopeNumber = need(p, 'scopeNumber', 'number');
  const chain = scopeChain(frame, 'backtrace');
  if (!Number.isInteger(scopeNumber) || scopeNumber < 0 || scopeNumber >= chain.length)
    throw invalid('scopeNumber is out of range');
  const entry = lookup(chain[scopeNumber].object.objectId);
  let envs = entry.envs;
  if (!envs) {
    // The global scope: the global object's environment, at the end of the chain.
    let env = frame.environment;
    while (env && env.type !== 'object') env = env.parent;
    envs = env ? [env] : [];
  }
  const value = debuggeeValue(p.newValue);
  for (const env of envs) {
    if (!env.names().includes(name)) continue;
    try {
      env.setVariable(name, value);
    } catch (e) {
      throw new ProtocolError(-32000, 'Cannot set ' + name + ': ' + e.message);
    }
    return {};
  }
  throw new ProtocolError(-32000, 'No variable ' + name + ' in that scope');
}

let runTo = null;  // {source, handler}: the one-shot stop of a continueToLocation

function clearRunTo() {
  if (!runTo) return;
  for (const script of dbg.findScripts({source: runTo.source})) script.clearBreakpoint(runTo.handler);
  runTo = null;
}

function continueToLocation(p) {
  if (!paused) throw notPaused();
  const location = p.location;
  if (!location || typeof location !== 'object') throw invalid('location expected');
  const rec = scriptRecord(need(location, 'scriptId', 'string'));
  const target = {line: need(location, 'lineNumber', 'number'), column: location.columnNumber || 0, locations: [],
                  handler: {hit: (frame) => stepPause(frame)}};
  clearRunTo();
  if (!place(target, rec)) throw new ProtocolError(-32000, 'Cannot continue to that location');
  runTo = {source: rec.source, handler: target.handler};
  native.leavePause();
  return {};
}

// ---- the protocol ----

function need(params, name, type) {
  if (typeof params[name] !== type) throw invalid(name + ': ' + type + ' expected');
  return params[name];
}

const methods = {
  'Runtime.enable'() {
    attach();
    if (!runtimeEnabled) {
      runtimeEnabled = true;
      event('Runtime.executionContextCreated', {context: {id: CONTEXT_ID, origin: '', name: 'cardplexa',
                                                          uniqueId: 'cardplexa-' + CONTEXT_ID, auxData: {isDefault: true}}});
    }
    return {};
  },
  'Runtime.disable'() { runtimeEnabled = false; return {}; },
  'Runtime.runIfWaitingForDebugger'() { native.ready(); return {}; },
  'Runtime.getIsolateId'() { return {id: 'cardplexa'}; },
  'Runtime.evaluate'(p) {
    const expression = need(p, 'expression', 'string');
    attach();
    return evaluating_(() => resultOf(gw.executeInGlobal(expression), p, p.objectGroup));
  },
  'Runtime.callFunctionOn'(p) {
    const declaration = need(p, 'functionDeclaration', 'string');
    attach();
    const target = p.objectId !== undefined ? lookup(p.objectId) : null;
    const self = target ? (target.envs ? target.envs[0].object : target.value) : undefined;
    const args = (Array.isArray(p.arguments) ? p.arguments : []).map((a) => {
      if (a && a.objectId !== undefined) { const e = lookup(a.objectId); return e.envs ? e.envs[0].object : e.value; }
      if (a && a.unserializableValue !== undefined) return evaluating_(() => gw.executeInGlobal(String(a.unserializableValue))).return;
      return a && a.value !== null && typeof a.value === 'object' ? gw.makeDebuggeeValue(a.value) : a && a.value;
    });
    return evaluating_(() => {
      const fn = gw.executeInGlobal('(' + declaration + '\n)');
      if (!fn || 'throw' in fn) return resultOf(fn, p, p.objectGroup);
      if (!(fn.return instanceof Debugger.Object) || !fn.return.callable) throw invalid('functionDeclaration is not a function');
      return resultOf(fn.return.apply(self, args), p, p.objectGroup || (target && target.group));
    });
  },
  'Runtime.getProperties'(p) { return propertiesOf(lookup(need(p, 'objectId', 'string')), p); },
  'Runtime.releaseObject'(p) { objects.delete(String(p.objectId)); return {}; },
  'Runtime.releaseObjectGroup'(p) { releaseGroup(need(p, 'objectGroup', 'string')); return {}; },
  'Runtime.discardConsoleEntries'() { releaseGroup('console'); return {}; },
  'Runtime.setAsyncCallStackDepth'() { return {}; },

  // Asked for at start by debuggers that also profile; nothing is profiled here.
  'Profiler.enable'() { return {}; },
  'Profiler.disable'() { return {}; },
  'Profiler.setSamplingInterval'() { return {}; },
  'Debugger.enable'() {
    attach();
    if (!debuggerEnabled) {
      debuggerEnabled = true;
      for (const source of knownSources()) {
        if (!records.has(source)) recordOf(source);
        else announce(records.get(source));
      }
      sendPaused();
    }
    return {debuggerId: 'cardplexa-debugger'};
  },
  'Debugger.disable'() {
    debuggerEnabled = false;
    for (const bp of [...breakpoints.values()]) removeBreakpoint(bp);
    if (paused) native.leavePause();
    return {};
  },
  'Debugger.getScriptSource'(p) { return {scriptSource: scriptRecord(need(p, 'scriptId', 'string')).source.text}; },
  'Debugger.setBreakpointByUrl'(p) {
    const fields = {};
    if (typeof p.url === 'string') fields.url = p.url;
    else if (typeof p.urlRegex === 'string') {
      try { fields.urlRegex = new RegExp(p.urlRegex); } catch (e) { throw invalid('urlRegex: ' + e.message); }
    } else if (typeof p.scriptHash === 'string') fields.scriptHash = p.scriptHash;
    else throw invalid('Either url, urlRegex or scriptHash must be specified.');
    const bp = newBreakpoint(fields, p);
    return {breakpointId: bp.id, locations: bp.locations};
  },
  'Debugger.setBreakpoint'(p) {
    const location = p.location;
    if (!location || typeof location !== 'object') throw invalid('location expected');
    const rec = scriptRecord(need(location, 'scriptId', 'string'));
    const bp = newBreakpoint({scriptId: rec.id}, Object.assign({}, location, {condition: p.condition}));
    if (!bp.locations.length) {
      breakpoints.delete(bp.id);
      throw new ProtocolError(-32000, 'Could not resolve breakpoint');
    }
    return {breakpointId: bp.id, actualLocation: bp.locations[0]};
  },
  'Debugger.removeBreakpoint'(p) {
    const bp = breakpoints.get(need(p, 'breakpointId', 'string'));
    if (bp) removeBreakpoint(bp);
    return {};
  },
  'Debugger.getPossibleBreakpoints'(p) {
    const start = p.start;
    if (!start || typeof start !== 'object') throw invalid('start expected');
    const rec = scriptRecord(need(start, 'scriptId', 'string'));
    const first = need(start, 'lineNumber', 'number');
    const end = p.end && typeof p.end.lineNumber === 'number' ? p.end : {lineNumber: lineCount(rec), columnNumber: 0};
    const locations = [];
    for (let line = first; line <= end.lineNumber && line < first + 1000; ++line) {
      const found = [];
      for (const script of dbg.findScripts({source: rec.source, line: line + 1}))
        for (const b of script.getPossibleBreakpoints({line: line + 1})) found.push(b.columnNumber);
      for (const column of [...new Set(found)].sort((a, b) => a - b)) {
        if (line === first && column < (start.columnNumber || 0)) continue;
        if (line === end.lineNumber && column >= (end.columnNumber || 0)) continue;
        locations.push({scriptId: rec.id, lineNumber: line, columnNumber: column});
      }
    }
    return {locations};
  },
  'Debugger.setBreakpointsActive'(p) { breakpointsActive = !!p.active; return {}; },
  'Debugger.setSkipAllPauses'(p) { skipAllPauses = !!p.skip; return {}; },
  'Debugger.setPauseOnExceptions'(p) {
    const state = need(p, 'state', 'string');
    if (!['none', 'uncaught', 'all', 'caught'].includes(state)) throw invalid('Unknown pause on exceptions mode: ' + state);
    pauseOnExceptions = state === 'caught' ? 'all' : state;
    return {};
  },
  'Debugger.setAsyncCallStackDepth'() { return {}; },
  'Debugger.setBlackboxPatterns'() { return {}; },
  'Debugger.setBlackboxedRanges'() { return {}; },
  'Debugger.pause'() {
    if (!paused) {
      pauseAtNextStatement = true;
      stopAtNextStatement();
    }
    return {};
  },
  'Debugger.resume'() {
    if (!paused) throw notPaused();
    native.leavePause();
    return {};
  },
  'Debugger.stepOver'() { step('over'); return {}; },
  'Debugger.stepInto'() { step('into'); return {}; },
  'Debugger.stepOut'() { step('out'); return {}; },
  'Debugger.setVariableValue'(p) { return setVariableValue(p); },
  'Debugger.continueToLocation'(p) { return continueToLocation(p); },
  'Debugger.evaluateOnCallFrame'(p) {
    const frame = pausedFrame(need(p, 'callFrameId', 'string'));
    const expression = need(p, 'expression', 'string');
    return evaluating_(() => resultOf(frame.eval(expression), p, p.objectGroup || 'backtrace'));
  },
};

function dispatch(text) {
  let message;
  try {
    message = JSON.parse(text);
  } catch (e) {
    send({error: {code: -32700, message: 'Message must be a valid JSON'}});
    return;
  }
  if (message === null || typeof message !== 'object' || !Number.isSafeInteger(message.id)) {
    send({error: {code: -32600, message: "Message must have integer 'id' property"}});
    return;
  }
  const id = message.id;
  if (typeof message.method !== 'string') {
    send({id, error: {code: -32600, message: "Message must have string 'method' property"}});
    return;
  }
  const handler = Object.prototype.hasOwnProperty.call(methods, message.method) ? methods[message.method] : null;
  if (!handler) {
    send({id, error: {code: -32601, message: "'" + message.method + "' wasn't found"}});
    return;
  }
  const params = message.params === undefined ? {} : message.params;
  if (params === null || typeof params !== 'object' || Array.isArray(params)) {
    send({id, error: {code: -32602, message: 'Invalid parameters'}});
    return;
  }
  let result;
  try {
    result = handler(params, id);
  } catch (e) {
    if (e instanceof ProtocolError) send({id, error: {code: e.code, message: e.message}});
    else send({id, error: {code: -32603, message: 'Internal error: ' + e}});
    return;
  }
  if (result !== undefined) send({id, result});  // undefined: answered later
}

// The events the agent sends.
const EVENTS = ['Runtime.executionContextCreated', 'Runtime.consoleAPICalled', 'Runtime.exceptionThrown',
                'Debugger.scriptParsed', 'Debugger.breakpointResolved', 'Debugger.paused', 'Debugger.resumed'];

// The domains, commands answered above and events sent, as a protocol description for clients that fetch one
// (and build their API from it).
function protocol() {
  const domains = new Map();
  const domainOf = (name) => {
    if (!domains.has(name)) domains.set(name, {domain: name, commands: [], events: []});
    return domains.get(name);
  };
  for (const name of Object.keys(methods)) {
    const [domain, command] = name.split('.');
    domainOf(domain).commands.push({name: command});
  }
  for (const name of EVENTS) {
    const [domain, event] = name.split('.');
    domainOf(domain).events.push({name: event});
  }
  return JSON.stringify({version: {major: '1', minor: '3'}, domains: [...domains.values()]});
}

// The runtime part (InspectorRuntimeAgent.cpp) replaces and adds commands; it reaches the agent through this.
const runtime = __runtime({
  methods, ProtocolError, invalid, CONTEXT_ID, debuggee, attach, need, remote, describe, dataProperty, lookup,
  resultOf, pausedFrame, event, send,
  evaluating: evaluating_,
  exceptionId: () => nextExceptionId++,
  get gw() { return gw; },
  get paused() { return paused; },
  get runtimeEnabled() { return runtimeEnabled; },
});

return {dispatch, detach: () => { runtime.detach(); detach(); }, protocol, poll: runtime.poll};
})()
)agent";

}  // namespace

// The view points into a string literal, so it stays valid for the whole run and MakeAgent can
// lend it to the compiler without a copy. The script must evaluate to an object, or MakeAgent
// fails, and the native side calls that object's functions by name: dispatch, poll, detach and
// protocol. Renaming one of them needs the same change there.
std::string_view InspectorAgentSource() { return kAgent; }

}  // namespace cp::jaspel
