// The agent's runtime part: evaluations as a console makes them (side-effect-free ones, time limits, promises
// awaited, console declarations that can be entered again), syntax checks, object previews, by-value results that
// run no script, and the console lines logged before the debugger came. It evaluates to a function of the agent's
// internals that replaces or extends the agent's commands.
//
// A side-effect-free evaluation runs under a Debugger of its own: every script the evaluation enters gets a
// breakpoint on each instruction that can write outside its frame (the engine lists them), each of which ends the
// evaluation, and every native call it makes is refused unless it is an engine built-in that only reads. A refused
// evaluation ends before the write or the call happens, so nothing changed. The engine does not report the calls
// its built-ins written in script make, so those that call functions they are given are checked by stand-ins.
#include "platform/jaspel/InspectorRuntime.h"

namespace cp::jaspel {

namespace {

// The script is a raw literal, so backslashes reach the engine as typed: the '\n' in `offsets` is
// still an escape when the script is parsed. The text must not contain a closing parenthesis
// followed by `runtime"`, which would end the literal early. `__inspector` must already carry the
// natives when the function is called, and `agent.methods` must already hold
// `Runtime.callFunctionOn`, `Runtime.getProperties`, `Runtime.enable` and
// `Runtime.discardConsoleEntries`: each is saved to a constant before its wrapper replaces it, and
// the wrapper calls the saved one. The call also fills the `trusted`, `forwarding` and `calling`
// tables, so it has to come before game scripts can replace built-ins.
constexpr std::string_view kRuntime = R"runtime((function (agent) {
'use strict';
const native = __inspector;
const {methods, ProtocolError, invalid} = agent;

// ---- bounded evaluations ----

function timeoutOf(p) {
  if (p.timeout === undefined) return 0;
  if (typeof p.timeout !== 'number' || !(p.timeout >= 0)) throw invalid('timeout: non-negative number expected');
  return p.timeout;
}

// Runs `body` with the engine's interrupt watching it: {completion, stopped} where `stopped` says why it ended early.
function bounded(timeout, body) {
  native.armEval(timeout);
  let completion, stopped;
  try {
    completion = body();
  } finally {
    stopped = native.disarmEval();
  }
  return {completion, stopped};
}

function failure(className, text) {
  const exception = {type: 'object', subtype: 'error', className, description: className + ': ' + text};
  return {result: exception, exceptionDetails: {exceptionId: agent.exceptionId(), text: 'Uncaught', lineNumber: 0,
                                                columnNumber: 0, exception, executionContextId: agent.CONTEXT_ID}};
}

function stoppedResult(stopped, timeout) {
  if (stopped === 'timeout') return failure('Error', 'evaluation timed out after ' + timeout + ' ms');
  return {result: {type: 'undefined'}, exceptionDetails: {exceptionId: agent.exceptionId(),
    text: 'Execution was terminated', lineNumber: 0, columnNumber: 0, executionContextId: agent.CONTEXT_ID}};
}

// ---- side-effect-free evaluation ----

// Engine built-ins that change nothing outside what they create. "get NAME" is an accessor's getter; "*" every
// function of the object. Names are looked up when the inspector starts, before any game script runs, and kept as
// the function objects found then: a built-in the game replaces later is not trusted for the name it took.
const READ_ONLY = [
  'parseInt', 'parseFloat', 'isNaN', 'isFinite', 'decodeURI', 'decodeURIComponent', 'encodeURI',
  'encodeURIComponent', 'escape', 'unescape', 'String', 'Number', 'Boolean', 'Symbol', 'BigInt', 'Object', 'Array',
  'Date', 'RegExp', 'Error', 'TypeError', 'RangeError', 'SyntaxError', 'ReferenceError', 'EvalError', 'URIError',
  'Map', 'Set', 'Math.*', 'JSON.stringify', 'JSON.parse',
  'Object.keys', 'Object.values', 'Object.entries', 'Object.getOwnPropertyNames', 'Object.getOwnPropertySymbols',
  'Object.getOwnPropertyDescriptor', 'Object.getOwnPropertyDescriptors', 'Object.getPrototypeOf', 'Object.is',
  'Object.isExtensible', 'Object.isFrozen', 'Object.isSealed', 'Object.fromEntries', 'Object.create',
  'Object.prototype.hasOwnProperty', 'Object.prototype.isPrototypeOf', 'Object.prototype.propertyIsEnumerable',
  'Object.prototype.toString', 'Object.prototype.toLocaleString', 'Object.prototype.valueOf',
  'get Object.prototype.__proto__',
  'Function.prototype.toString', 'Function.prototype.call', 'Function.prototype.apply', 'Function.prototype.bind',
  'Array.isArray', 'Array.of', 'Array.from', 'Array.prototype.concat', 'Array.prototype.slice', 'Array.prototype.join',
  'Array.prototype.indexOf', 'Array.prototype.lastIndexOf', 'Array.prototype.includes', 'Array.prototype.at',
  'Array.prototype.toString', 'Array.prototype.toLocaleString', 'Array.prototype.keys', 'Array.prototype.values',
  'Array.prototype.entries', 'Array.prototype.flat', 'Array.prototype.flatMap', 'Array.prototype.map',
  'Array.prototype.filter', 'Array.prototype.forEach', 'Array.prototype.some', 'Array.prototype.every',
  'Array.prototype.find', 'Array.prototype.findIndex', 'Array.prototype.findLast', 'Array.prototype.findLastIndex',
  'Array.prototype.reduce', 'Array.prototype.reduceRight',
  'String.fromCharCode', 'String.fromCodePoint', 'String.raw', 'String.prototype.*',
  'Number.isInteger', 'Number.isFinite', 'Number.isNaN', 'Number.isSafeInteger', 'Number.parseFloat',
  'Number.parseInt', 'Number.prototype.*', 'Boolean.prototype.*', 'BigInt.prototype.*',
  'Symbol.prototype.toString', 'Symbol.prototype.valueOf', 'get Symbol.prototype.description',
  'Date.now', 'Date.parse', 'Date.UTC', 'Date.prototype.getTime', 'Date.prototype.valueOf',
  'Date.prototype.toISOString', 'Date.prototype.toJSON', 'Date.prototype.toString', 'Date.prototype.toDateString',
  'Date.prototype.toTimeString', 'Date.prototype.toUTCString', 'Date.prototype.toLocaleString',
  'Date.prototype.toLocaleDateString', 'Date.prototype.toLocaleTimeString', 'Date.prototype.getTimezoneOffset',
  'Date.prototype.getFullYear', 'Date.prototype.getMonth', 'Date.prototype.getDate', 'Date.prototype.getDay',
  'Date.prototype.getHours', 'Date.prototype.getMinutes', 'Date.prototype.getSeconds',
  'Date.prototype.getMilliseconds', 'Date.prototype.getUTCFullYear', 'Date.prototype.getUTCMonth',
  'Date.prototype.getUTCDate', 'Date.prototype.getUTCDay', 'Date.prototype.getUTCHours',
  'Date.prototype.getUTCMinutes', 'Date.prototype.getUTCSeconds', 'Date.prototype.getUTCMilliseconds',
  'Map.prototype.get', 'Map.prototype.has', 'Map.prototype.keys', 'Map.prototype.values', 'Map.prototype.entries',
  'Map.prototype.forEach', 'get Map.prototype.size', 'Set.prototype.has', 'Set.prototype.keys',
  'Set.prototype.values', 'Set.prototype.entries', 'Set.prototype.forEach', 'get Set.prototype.size',
  'Error.prototype.toString', 'get RegExp.prototype.source', 'get RegExp.prototype.flags',
  'get RegExp.prototype.global', 'RegExp.prototype.toString',
  'Reflect.has', 'Reflect.ownKeys', 'Reflect.getPrototypeOf', 'Reflect.getOwnPropertyDescriptor', 'Reflect.get',
  'Reflect.apply', 'Reflect.isExtensible',
  'Array.prototype.@@iterator', 'String.prototype.@@iterator', 'Map.prototype.@@iterator', 'Set.prototype.@@iterator',
];

// Trusted built-ins that call functions handed to them. The engine reports no call such a built-in makes, so
// during a check each is replaced by a stand-in that looks at its arguments first: a native argument must be a
// trusted one, and none of the trusted ones that call what they are given. Called any other way, they are refused.
const CALLING = [
  'Array.prototype.forEach', 'Array.prototype.map', 'Array.prototype.filter', 'Array.prototype.some',
  'Array.prototype.every', 'Array.prototype.find', 'Array.prototype.findIndex', 'Array.prototype.findLast',
  'Array.prototype.findLastIndex', 'Array.prototype.reduce', 'Array.prototype.reduceRight',
  'Array.prototype.flatMap', 'Array.from', 'Map.prototype.forEach', 'Set.prototype.forEach',
  'String.prototype.replace', 'String.prototype.replaceAll',
];
// Trusted natives that call the function they are given or are called on.
const FORWARDING = ['Function.prototype.call', 'Function.prototype.apply', 'Function.prototype.bind', 'Reflect.apply'];

// The engine's global as the inspector's compartment sees it; read only here, before any game script ran.
function lookUp(entry) {
  const getter = entry.startsWith('get ');
  const path = (getter ? entry.slice(4) : entry).split('.').map((n) => (n === '@@iterator' ? Symbol.iterator : n));
  const last = path.pop();
  let holder = agent.debuggee;
  for (const name of path) {
    const d = holder && Object.getOwnPropertyDescriptor(holder, name);
    holder = d && d.value;
    if (!holder || (typeof holder !== 'object' && typeof holder !== 'function')) return {holder: null, names: []};
  }
  return {holder, getter, names: last === '*' ? Object.getOwnPropertyNames(holder) : [last]};
}

function startingFunctions(entries) {
  const found = new Map();  // function -> {holder, name}
  for (const entry of entries) {
    const {holder, getter, names} = lookUp(entry);
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(holder, name);
      const fn = d && (getter ? d.get : d.value);
      if (typeof fn === 'function') found.set(fn, {holder, name});
    }
  }
  return found;
}

const trusted = new Set(startingFunctions(READ_ONLY).keys());
const forwarding = new Set(startingFunctions(FORWARDING).keys());
const calling = startingFunctions(CALLING);
{
  // The iterators' `next`, reached through built-ins: for-of loops read through them.
  const g = agent.debuggee, proto = Object.getPrototypeOf;
  const iterators = [g.Array.prototype[Symbol.iterator].call(g.Array.prototype),
                     g.String.prototype[Symbol.iterator].call(''), new g.Map().entries(), new g.Set().values()];
  for (const it of iterators) trusted.add(Object.getOwnPropertyDescriptor(proto(it), 'next').value);
}

let sideDbg = null, sideGw = null;
let expected = null;  // the calling built-in a stand-in is about to call
let checking = false;  // a stand-in handed out by a check and called later only passes the call on

function sideGlobal() {
  if (!sideDbg) {
    sideDbg = new Debugger();
    // A check that fails ends the evaluation: it must not go on unchecked.
    sideDbg.uncaughtExceptionHook = (e) => {
      native.log('side-effect check failed: ' + e);
      return null;
    };
  }
  if (!sideGw) sideGw = sideDbg.addDebuggee(agent.debuggee);
  return sideGw;
}

function releaseSide() {
  if (!sideDbg) return;
  sideDbg.onEnterFrame = undefined;
  sideDbg.onNativeCall = undefined;
  sideDbg.clearAllBreakpoints();
  sideDbg.removeAllDebuggees();
  sideGw = null;
}

// Whether a native the evaluation hands to a calling built-in may run unseen: a trusted one that calls nothing it is
// given, or a bound function of such a one or of a script function (whose frames are checked).
function safeArgument(v, depth = 0) {
  if (typeof v !== 'function') return true;
  if (standInOf.has(v)) return true;  // a stand-in checks its own arguments
  const d = sideGw.makeDebuggeeValue(v);
  if (d.isBoundFunction) {
    if (depth > 8) return false;
    return safeArgument(d.boundTargetFunction.unsafeDereference(), depth + 1) &&
           safeArgument(d.boundThis instanceof Debugger.Object ? d.boundThis.unsafeDereference() : d.boundThis,
                        depth + 1) &&
           d.boundArguments.every((a) => safeArgument(a instanceof Debugger.Object ? a.unsafeDereference() : a,
                                                       depth + 1));
  }
  if (d.script) return true;
  return trusted.has(v) && !forwarding.has(v);
}

const standInOf = new Map();  // stand-in -> the built-in it stands for

// Puts the stand-ins in place of the calling built-ins for one check; returns what puts them back, or null (after
// `refuse`) when one cannot be placed.
function standIns(global, refuse) {
  const placed = [];
  const undo = () => {
    for (const {holder, name, d} of placed.reverse()) Object.defineProperty(holder, name, d);
  };
  for (const [fn, {holder, name}] of calling) {
    const d = Object.getOwnPropertyDescriptor(holder, name);
    if (!d || d.value !== fn) continue;  // replaced by the game: whatever is there now is checked as it is
    const standIn = {
      [name](...args) {
        if (!checking) return Reflect.apply(fn, this, args);
        if (!args.every((a) => safeArgument(a))) {
          refuse();
          throw new Error('side effect');  // ends here; the evaluation reports the refusal
        }
        expected = fn;
        try {
          return Reflect.apply(fn, this, args);
        } finally {
          expected = null;
        }
      },
    }[name];
    Object.defineProperty(standIn, 'length', {value: fn.length});
    standInOf.set(standIn, fn);
    try {
      Object.defineProperty(holder, name, {value: standIn, writable: d.writable, enumerable: d.enumerable,
                                           configurable: d.configurable});
    } catch (e) {
      undo();
      refuse();
      return null;
    }
    placed.push({holder, name, d});
  }
  return () => {
    undo();
    standInOf.clear();
  };
}

// Runs `evaluate` (given the side Debugger's global) with every write outside the evaluation's frames and every
// native call that is not read-only refused. {refused: true} when it was.
function withoutSideEffects(evaluate) {
  const global = sideGlobal();
  let refused = false;
  const refuse = () => {
    refused = true;
    return null;
  };
  const entered = new Set();
  const write = {hit: refuse};
  sideDbg.onEnterFrame = (frame) => {
    const script = frame.script;
    if (!script || entered.has(script)) return undefined;
    entered.add(script);
    // An async function's rest runs later, after the check is gone.
    if (script.isAsyncFunction) return refuse();
    for (const offset of script.getEffectfulOffsets()) script.setBreakpoint(offset, write);
    return undefined;
  };
  sideDbg.onNativeCall = (callee) => {
    const fn = callee.unsafeDereference();
    if (calling.has(fn)) {
      if (expected !== fn) return refuse();
      expected = null;
      return undefined;
    }
    return trusted.has(fn) ? undefined : refuse();
  };
  let completion;
  native.refuseHostCalls(true);  // however they are reached (the engine's own built-ins call some unseen)
  const restore = standIns(global, refuse);
  checking = true;
  expected = null;
  try {
    completion = restore && evaluate(global);
  } finally {
    checking = false;
    expected = null;  // a stand-in ended by the interrupt does not clear it
    if (restore) restore();
    if (native.refuseHostCalls(false)) refused = true;
    sideDbg.onEnterFrame = undefined;
    sideDbg.onNativeCall = undefined;
    sideDbg.clearAllBreakpoints();
  }
  if (refused) return {refused: true};
  return completion;
}

// A value of the side Debugger, as the agent's own Debugger sees it.
function adopt(v) {
  return v instanceof Debugger.Object ? agent.gw.makeDebuggeeValue(v.unsafeDereference()) : v;
}

function adoptCompletion(c) {
  if (!c || c.refused) return c;
  if ('return' in c) return {return: adopt(c.return)};
  if ('throw' in c) return {throw: adopt(c.throw)};
  return c;
}

// The side Debugger's frame for one of the agent's paused frames (the same place in the same stack).
function sideFrame(frame) {
  sideGlobal();
  const mine = [];
  for (let f = sideDbg.getNewestFrame(); f; f = f.older) if (f.script) mine.push(f);
  const theirs = agent.paused.frames;
  const index = theirs.indexOf(frame);
  const found = index >= 0 && index < mine.length ? mine[index] : null;
  if (!found || found.script.source.url !== frame.script.source.url || found.offset !== frame.offset)
    throw new ProtocolError(-32000, 'Cannot evaluate without side effects in this frame');
  return found;
}

// ---- the console's declarations ----

// Top-level `let`, `const` and `class` declarations become `var` ones, so that entering one again in the console
// redeclares it instead of failing. The rest of the text is left as typed. {text, awaits}: `awaits` when the text
// awaits at its top level, and runs as an async function whose promise the reply waits for.
function replSource(text) {
  if (/\bawait\b/.test(text)) {
    const awaiting = awaitingSource(text);
    if (awaiting) return awaiting;
  }
  let ast;
  try {
    ast = Reflect.parse(text, {loc: true});
  } catch (e) {
    return {text, awaits: false};  // the evaluation reports the syntax error
  }
  const at = offsets(text);
  const edits = [];
  for (const statement of ast.body) {
    if (statement.type === 'VariableDeclaration' && (statement.kind === 'let' || statement.kind === 'const')) {
      const start = at(statement.loc.start);
      if (text.startsWith(statement.kind, start)) edits.push({at: start, length: statement.kind.length, text: 'var'});
    } else if (statement.type === 'ClassStatement' && statement.id) {
      edits.push({at: at(statement.loc.start), length: 0, text: 'var ' + statement.id.name + ' = '});
      edits.push({at: at(statement.loc.end), length: 0, text: ';'});
    }
  }
  return {text: applied(text, edits), awaits: false};
}

// Offsets into `text` of the parser's {line, column} positions.
function offsets(text) {
  const lineStarts = [0];
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) lineStarts.push(at + 1);
  return (pos) => lineStarts[pos.line - 1] + pos.column;
}

function applied(text, edits) {
  edits.sort((a, b) => a.at - b.at);
  for (const e of edits.reverse()) text = text.slice(0, e.at) + e.text + text.slice(e.at + e.length);
  return text;
}

function awaitsOutsideFunctions(node) {
  if (!node || typeof node !== 'object') return false;
  if (Array.isArray(node)) return node.some(awaitsOutsideFunctions);
  if (node.type === 'AwaitExpression' || (node.type === 'UnaryExpression' && node.operator === 'await')) return true;
  if (/Function|Class/.test(node.type || '')) return false;
  for (const key of Object.keys(node))
    if (key !== 'loc' && awaitsOutsideFunctions(node[key])) return true;
  return false;
}

// Text that awaits at its top level, as the body of an async function: its top-level declarations assign globals
// (so that the next entry sees them) and its last expression is returned. Null when it is not such a text.
const AWAIT_HEAD = '(async () => {';
function awaitingSource(text) {
  const wrapped = AWAIT_HEAD + text + '\n})()';
  let ast;
  try {
    ast = Reflect.parse(wrapped, {loc: true});
  } catch (e) {
    return null;
  }
  const at = offsets(wrapped);
  const slice = (node) => wrapped.slice(at(node.loc.start), at(node.loc.end));
  const body = ast.body[0].expression.callee.body.body;
  if (!body.some(awaitsOutsideFunctions)) return null;  // `await` there was a name, or only in nested functions
  const edits = [];
  const replace = (node, by) => edits.push({at: at(node.loc.start), length: at(node.loc.end) - at(node.loc.start),
                                            text: by});
  for (const statement of body) {
    if (statement.type === 'VariableDeclaration') {
      const parts = statement.declarations.map((d) => d.id.type === 'Identifier'
          ? d.id.name + ' = ' + (d.init ? '(' + slice(d.init) + ')' : 'undefined')
          : '(' + slice(d.id) + ' = (' + slice(d.init) + '))');
      replace(statement, 'void (' + parts.join(', ') + ');');
    } else if ((statement.type === 'ClassStatement' || statement.type === 'FunctionDeclaration') && statement.id) {
      replace(statement, statement.id.name + ' = ' + slice(statement) + ';');
    }
  }
  const last = body[body.length - 1];
  if (last && last.type === 'ExpressionStatement')
    replace(last.expression, 'return (' + slice(last.expression) + ')');
  return {text: applied(wrapped, edits), awaits: true};
}

// ---- results ----

function isObjectResult(r) { return r && r.type === 'object' && r.objectId !== undefined; }

const PREVIEW_TEXT = 100;

function abbreviate(text) { return text.length > PREVIEW_TEXT ? text.slice(0, PREVIEW_TEXT - 1) + '…' : text; }

function propertyPreview(name, d) {
  if (!('value' in d)) return {name, type: 'accessor'};
  const v = d.value;
  if (v === null) return {name, type: 'object', subtype: 'null', value: 'null'};
  if (v instanceof Debugger.Object) {
    const r = agent.describe(v);
    const p = {name, type: r.type, value: r.type === 'function' ? '' : abbreviate(r.description || '')};
    if (r.subtype) p.subtype = r.subtype;
    return p;
  }
  if (typeof v === 'object') return {name, type: 'undefined', value: 'undefined'};  // a binding it cannot read
  if (typeof v === 'symbol') return {name, type: 'symbol', value: v.toString()};
  if (typeof v === 'bigint') return {name, type: 'bigint', value: v + 'n'};
  return {name, type: typeof v, value: abbreviate(Object.is(v, -0) ? '-0' : String(v))};
}

// A value inside an entry's preview: its type and description only.
function valuePreview(x) {
  const d = propertyPreview('', {value: x});
  const p = {type: d.type, description: d.value, overflow: false, properties: []};
  if (d.subtype) p.subtype = d.subtype;
  if (x instanceof Debugger.Object && d.type !== 'function') p.description = agent.describe(x).description;
  return p;
}

// The inspector's own Map and Set methods read a debuggee's map or set through its wrapper: none of its code runs,
// whatever the game did to its prototypes.
const mapEntries = Map.prototype.entries, setValues = Set.prototype.values;
const mapNext = Object.getPrototypeOf(new Map().entries()).next;
const setNext = Object.getPrototypeOf(new Set().values()).next;
const ENTRIES = 5;

function entryPreviews(v, p) {
  const isMap = v.class === 'Map';
  const raw = v.unsafeDereference();
  const it = isMap ? mapEntries.call(raw) : setValues.call(raw);
  const next = isMap ? mapNext : setNext;
  p.entries = [];
  for (let step = next.call(it); !step.done; step = next.call(it)) {
    if (p.entries.length === ENTRIES) {
      p.overflow = true;
      break;
    }
    const value = (x) => valuePreview(agent.gw.makeDebuggeeValue(x));
    p.entries.push(isMap ? {key: value(step.value[0]), value: value(step.value[1])} : {value: value(step.value)});
  }
}

// The first own enumerable properties of an object, read without running any of its code; a map's or set's first
// entries.
function preview(v) {
  const r = agent.describe(v);
  const p = {type: r.type, description: r.description, overflow: false, properties: []};
  if (r.subtype) p.subtype = r.subtype;
  if (v.isProxy) return p;
  if (v.class === 'Map' || v.class === 'Set') entryPreviews(v, p);
  const indexed = r.subtype === 'array' || r.subtype === 'typedarray';
  const limit = indexed ? 100 : 5;
  for (const key of v.getOwnPropertyNames()) {
    if (indexed && key === 'length') continue;
    const d = v.getOwnPropertyDescriptor(key);
    if (!d || !d.enumerable) continue;
    if (p.properties.length === limit) {
      p.overflow = true;
      break;
    }
    p.properties.push(propertyPreview(key, d));
  }
  return p;
}

function withPreview(r) {
  if (!isObjectResult(r) || r.subtype === 'null') return r;
  let entry;
  try { entry = agent.lookup(r.objectId); } catch (e) { return r; }
  if (entry.value instanceof Debugger.Object) r.preview = preview(entry.value);
  return r;
}

const cannotReturn = () => new ProtocolError(-32000, "Object couldn't be returned by value");
const BY_VALUE_LIMIT = 100000;

// A JSON-like copy of a debuggee value built from its own enumerable data properties: no toJSON, getter or proxy
// trap runs. Cycles and very large values cannot be returned.
function plain(v, seen, budget) {
  if (--budget.left < 0) throw cannotReturn();
  if (!(v instanceof Debugger.Object)) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : null;
    if (typeof v === 'bigint' || typeof v === 'symbol' || typeof v === 'undefined') return undefined;
    if (v !== null && typeof v === 'object') return undefined;  // a binding it cannot read
    return v;
  }
  if (v.callable) return undefined;
  if (v.isProxy) return {};
  if (seen.has(v)) throw cannotReturn();
  seen.add(v);
  let out;
  if (v.class === 'Array') {
    out = [];
    const length = agent.dataProperty(v, 'length');
    for (let i = 0; i < length; ++i) {
      if (--budget.left < 0) throw cannotReturn();  // holes count: a sparse array can be very long
      const d = v.getOwnPropertyDescriptor(String(i));
      const x = d && 'value' in d ? plain(d.value, seen, budget) : undefined;
      out.push(x === undefined ? null : x);
    }
  } else {
    out = {};
    for (const key of v.getOwnPropertyNames()) {
      const d = v.getOwnPropertyDescriptor(key);
      if (!d || !d.enumerable || !('value' in d)) continue;
      const x = plain(d.value, seen, budget);
      if (x !== undefined) out[key] = x;
    }
  }
  seen.delete(v);
  return out;
}

function byValue(v) {
  if (!(v instanceof Debugger.Object)) {
    if (typeof v === 'undefined') return {type: 'undefined'};
    return agent.remote(v);
  }
  const r = agent.describe(v);
  if (r.type === 'function') return r;
  r.value = plain(v, new Set(), {left: BY_VALUE_LIMIT});
  return r;
}

// ---- evaluations ----

const waiting = [];  // replies that wait for a promise: {id, promise, params, group}

function settledResult(promise, params, group) {
  if (promise.promiseState === 'fulfilled') return finish(agent.resultOf({return: promise.promiseValue}, params, group), params);
  return finish(agent.resultOf({throw: promise.promiseReason}, params, group), params);
}

function finish(result, params) {
  if (params.generatePreview) {
    withPreview(result.result);
    if (result.exceptionDetails && result.exceptionDetails.exception) withPreview(result.exceptionDetails.exception);
  }
  return result;
}

// An evaluation's reply: the completion as the agent describes it, or the reason it was refused or stopped; an
// awaited promise still pending answers later (undefined now).
function reply(run, params, group, id) {
  const timeout = timeoutOf(params);
  let {completion, stopped} = bounded(timeout, () => agent.evaluating(() => {
    return params.throwOnSideEffect ? adoptCompletion(withoutSideEffects(run.checked)) : run.plain();
  }));
  if (completion && completion.refused) return failure('EvalError', 'the evaluation would have side effects');
  if (completion === null) return stoppedResult(stopped, timeout);
  const value = completion.return;
  if (params.awaitPromise && !('throw' in completion) && value instanceof Debugger.Object && value.isPromise) {
    if (value.promiseState !== 'pending') return settledResult(value, params, group);
    waiting.push({id, promise: value, params, group});
    native.setWaiting(true);
    return undefined;
  }
  return finish(agent.resultOf(completion, params, group), params);
}

function poll() {
  for (let i = 0; i < waiting.length;) {
    const w = waiting[i];
    if (w.promise.promiseState === 'pending') {
      ++i;
      continue;
    }
    waiting.splice(i, 1);
    let result;
    try {
      result = settledResult(w.promise, w.params, w.group);
    } catch (e) {
      agent.send({id: w.id, error: e instanceof ProtocolError ? {code: e.code, message: e.message}
                                                              : {code: -32603, message: 'Internal error: ' + e}});
      continue;
    }
    agent.send({id: w.id, result});
  }
  native.setWaiting(waiting.length > 0);
}

methods['Runtime.evaluate'] = function (p, id) {
  let expression = agent.need(p, 'expression', 'string');
  agent.attach();
  if (p.replMode) {
    const repl = replSource(expression);
    expression = repl.text;
    if (repl.awaits) p = Object.assign({}, p, {awaitPromise: true});
  }
  return reply({plain: () => agent.gw.executeInGlobal(expression),
                checked: (global) => global.executeInGlobal(expression)}, p, p.objectGroup, id);
};

methods['Debugger.evaluateOnCallFrame'] = function (p, id) {
  const frame = agent.pausedFrame(agent.need(p, 'callFrameId', 'string'));
  const expression = agent.need(p, 'expression', 'string');
  return reply({plain: () => frame.eval(expression), checked: () => sideFrame(frame).eval(expression)}, p,
               p.objectGroup || 'backtrace', id);
};

const callFunctionOn = methods['Runtime.callFunctionOn'];
methods['Runtime.callFunctionOn'] = function (p) {
  const timeout = timeoutOf(p);
  const {completion, stopped} = bounded(timeout, () => callFunctionOn(p));
  if (stopped && completion && completion.exceptionDetails) return stoppedResult(stopped, timeout);
  return finish(completion, p);
};

const getProperties = methods['Runtime.getProperties'];
methods['Runtime.getProperties'] = function (p) {
  const result = getProperties(p);
  if (p.generatePreview)
    for (const property of result.result || []) if (property.value) withPreview(property.value);
  return result;
};

methods['Runtime.compileScript'] = function (p) {
  const expression = agent.need(p, 'expression', 'string');
  if (p.persistScript === true) throw invalid('persistScript: scripts are not kept; send false');
  const error = native.compile(expression, typeof p.sourceURL === 'string' ? p.sourceURL : '');
  if (error === undefined) return {};
  const name = error && typeof error.name === 'string' ? error.name : 'SyntaxError';
  const message = error && typeof error.message === 'string' ? error.message : String(error);
  const exception = {type: 'object', subtype: 'error', className: name, description: name + ': ' + message};
  return {exceptionDetails: {exceptionId: agent.exceptionId(), text: 'Uncaught',
                             lineNumber: Math.max(0, (error && error.lineNumber || 1) - 1),
                             columnNumber: error && error.columnNumber || 0, exception,
                             executionContextId: agent.CONTEXT_ID}};
};

// Nothing to do here when no evaluation runs: a running one is ended by the engine's interrupt.
methods['Runtime.terminateExecution'] = function () { return {}; };

methods['Runtime.getHeapUsage'] = function () {
  const [usedSize, totalSize] = native.heapUsage();
  return {usedSize, totalSize};
};

const LEVEL_TYPES = ['log', 'warning', 'error'];

const enable = methods['Runtime.enable'];
methods['Runtime.enable'] = function (p) {
  const was = agent.runtimeEnabled;
  const result = enable(p);
  if (!was && agent.runtimeEnabled)
    for (const [level, text, timestamp] of native.consoleEntries())
      agent.event('Runtime.consoleAPICalled', {type: LEVEL_TYPES[level] || 'log', args: [{type: 'string', value: text}],
                                               executionContextId: agent.CONTEXT_ID, timestamp});
  return result;
};

const discard = methods['Runtime.discardConsoleEntries'];
methods['Runtime.discardConsoleEntries'] = function (p) {
  native.discardConsole();
  return discard(p);
};

function detach() {
  waiting.length = 0;
  native.setWaiting(false);
  releaseSide();
}

// Console arguments come with previews, as a console shows them.
function consoleArgument(r) { return withPreview(r); }

return {byValue, poll, detach, consoleArgument};
})
)runtime";

}  // namespace

// The view points at a literal with static storage, so it stays valid for the whole run and the
// caller neither copies nor frees it. `kRuntime` has internal linkage, which makes this function
// the way for other source files to reach the text. The text is one parenthesized function
// expression, so evaluating it as a script only yields the function; nothing in its body runs
// until the caller invokes that function with the agent's internals. The result of that call is
// the object holding `byValue`, `poll`, `detach` and `consoleArgument`, which the caller has to
// keep in order to use them.
std::string_view InspectorRuntimeSource() { return kRuntime; }

}  // namespace cp::jaspel
