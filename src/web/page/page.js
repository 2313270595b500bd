// The thermometer's page: a card for each sensor with its temperature as
// each reading comes (a stream the browser reopens by itself), and the
// history graph, a line a sensor, drawn from the columns the service
// reduces it to, as the window draws them. Whatever the service sends is
// put in as text, never as markup.
'use strict';

const Colours = {
  plot: '#ffffff', grid: '#dcdcdc', axis: '#808080', limitAlarm: '#ffe4e4', missingAlarm: '#e6e6e6', text: '#000000',
};
// Each sensor's line and band, by its place in the run's list: the first
// is the window's red.
const SeriesColours = [
  { line: '#ff0000', band: '#ffc8c8' }, { line: '#0050d0', band: '#c8d8ff' }, { line: '#008000', band: '#c0e8c0' },
  { line: '#e07000', band: '#ffe0c0' }, { line: '#8000c0', band: '#e8c8ff' }, { line: '#008080', band: '#c0e8e8' },
  { line: '#804000', band: '#e8d8c8' }, { line: '#d00080', band: '#ffc8e8' },
];
const colourOf = (index) => SeriesColours[index % SeriesColours.length];
const lang = document.documentElement.lang;
const $ = (id) => document.getElementById(id);

// The unit the temperatures are shown in: the browser's own choice, kept
// across visits, or the service's. The service sends degrees Celsius.
const Units = {
  C: { sign: '℃', scale: 1, offset: 0 },
  F: { sign: '°F', scale: 1.8, offset: 3200 },
  K: { sign: ' K', scale: 1, offset: 27315 },
};
// Only the table's own letters: what the browser kept may be anything
// ('toString', '__proto__'), and `in` would find those on every object.
const isUnit = (letter) => typeof letter === 'string' && Object.prototype.hasOwnProperty.call(Units, letter);
const unit = { letter: 'C' };
try { unit.letter = localStorage.getItem('thermometer-unit'); } catch (e) { unit.letter = null; }
if (!isUnit(unit.letter)) unit.letter = isUnit(document.documentElement.dataset.unit) ? document.documentElement.dataset.unit : 'C';

// Hundredths of a degree Celsius in hundredths of the unit, as a point on
// the graph's axis.
function onAxis(hundredths) {
  const u = Units[unit.letter];
  return hundredths * u.scale + u.offset;
}

// Rounded once, from hundredths, halves away from zero.
function unitHundredths(hundredths) {
  const value = onAxis(Math.round(hundredths));
  return Math.sign(value) * Math.round(Math.abs(value));
}

function hundredthsText(hundredths) {
  return (hundredths / 100).toFixed(2);
}

function temperatureText(celsiusHundredths) {
  return hundredthsText(unitHundredths(celsiusHundredths)) + Units[unit.letter].sign;
}

function timeText(ms, withDate) {
  const options = { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false };
  if (withDate) Object.assign(options, { year: 'numeric', month: '2-digit', day: '2-digit' });
  return new Date(ms).toLocaleString(lang, options);
}

// The temperature now, a card a sensor. A reading is shown only while it is
// fresh: a stream that is closed, or silent for longer than the readings'
// interval allows, shows --.-- rather than an old value as new.
const now = { interval: 1000, cards: new Map() };
const AlarmKinds = ['high', 'low', 'no_reading'];

function showStale(card) {
  card.celsius = null;
  card.element.querySelector('.celsius').textContent = '--.--';
  card.element.classList.add('stale');
}

function makeCards(sensors) {
  const holder = $('sensors');
  now.cards.forEach((card) => clearTimeout(card.timer));
  now.cards.clear();
  holder.replaceChildren(...sensors.map((sensor, index) => {
    const element = $('card').content.firstElementChild.cloneNode(true);
    element.querySelector('.name').textContent = sensor.name;
    element.style.setProperty('--series', colourOf(index).line);  // its line's colour, with several
    element.querySelector('.unit').textContent = Units[unit.letter].sign.trim();
    now.cards.set(sensor.name, { element, celsius: null, timer: 0 });
    return element;
  }));
  holder.classList.toggle('many', sensors.length > 1);
}

// A sensor's state: `name` its name, the rest as the service sends it.
function showSensor(name, state) {
  const card = now.cards.get(name);
  if (!card) return false;
  const alarms = card.element.querySelector('.alarms');
  const words = $('sensors').dataset;
  alarms.replaceChildren(...state.alarms.map((kind) => {
    const item = document.createElement('li');
    const known = AlarmKinds.includes(kind);
    item.className = known ? kind : '';
    item.textContent = known ? words[kind] : kind;
    return item;
  }));
  card.element.classList.toggle('alarm', state.alarms.length > 0);
  clearTimeout(card.timer);
  if (state.celsius === null || !state.time) {
    showStale(card);
  } else {
    card.celsius = Math.round(state.celsius * 100);
    card.element.querySelector('.celsius').textContent = hundredthsText(unitHundredths(card.celsius));
    if (!performance.getEntriesByName('reading-shown').length) performance.mark('reading-shown');
    card.element.classList.remove('stale');
    card.timer = setTimeout(() => showStale(card), 2 * now.interval + 5000);
  }
  if (state.time) card.element.querySelector('.time').textContent = timeText(Date.parse(state.time), true);
  return true;
}

function showNow(state) {
  const names = state.sensors.map((sensor) => sensor.name);
  if (names.join('\n') !== [...now.cards.keys()].join('\n')) makeCards(state.sensors);
  for (const sensor of state.sensors) showSensor(sensor.name, sensor);
}

function askNow() {
  fetch('/api/v1/now', { cache: 'no-store' }).then((r) => r.json()).then(showNow).catch(() => {});
}

function listen() {
  const events = new EventSource('/events');
  events.onmessage = (message) => {
    const state = JSON.parse(message.data);
    now.interval = state.interval_ms || now.interval;
    // A sensor the page has no card for: the run's sensors have changed.
    if (!showSensor(state.sensor, state)) askNow();
    view.live();
  };
  events.onerror = () => now.cards.forEach(showStale);
}

// The history: a span ending at `end` (or at the newest reading), a column
// a pixel.
const view = {
  span: 600000, end: null, data: null, asked: 0, waiting: false, lastAsk: 0,

  canvas: $('graph'),

  columns() {
    return Math.max(10, Math.min(2000, Math.floor(this.canvas.clientWidth - this.margin().left - 8)));
  },
  margin() { return { left: 52, right: 8, top: 8, bottom: 22 }; },

  shownEnd() { return this.end === null ? Date.now() : this.end; },

  move(fraction) {
    const end = this.shownEnd() + fraction * this.span;
    this.end = end >= Date.now() ? null : end;
    this.ask();
  },

  live() {
    if (this.end !== null) return;
    const step = Math.max(1000, this.span / this.columns());
    if (Date.now() - this.lastAsk >= step) this.ask();
  },

  ask() {
    if (this.waiting) { this.asked += 1; return; }
    this.waiting = true;
    this.lastAsk = Date.now();
    const end = Math.round(this.shownEnd());
    const columns = this.columns();
    const query = `span=${this.span}&end=${end}&columns=${columns}`;
    const from = new Date(end - this.span).toISOString();
    const to = new Date(end).toISOString();
    $('csv').href = `/api/v1/readings?since=${encodeURIComponent(from)}&until=${encodeURIComponent(to)}&format=csv`;
    fetch(`/api/v1/history?${query}`, { cache: 'no-store' })
      .then((response) => (response.ok ? response.json() : null))
      .then((data) => { if (data) { this.data = data; this.draw(); } })
      .catch(() => {})
      .finally(() => {
        this.waiting = false;
        if (this.asked) { this.asked = 0; this.ask(); }
      });
  },

  draw() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = Colours.plot;
    g.fillRect(0, 0, width, height);
    const data = this.data;
    if (!data) return;
    const m = this.margin();
    const series = data.series;
    const area = { x: m.left, y: m.top, w: series.length ? series[0].columns.length : 0, h: height - m.top - m.bottom };
    const span = data.to - data.from;
    const xOf = (time) => area.x + ((time - data.from) / span) * area.w;

    // The range holds every sensor's readings and limits.
    let low = Infinity;
    let high = -Infinity;
    for (const one of series) {
      for (const column of one.columns) {
        if (column) { low = Math.min(low, onAxis(column[0])); high = Math.max(high, onAxis(column[1])); }
      }
      for (const limit of [one.upper, one.lower]) {
        if (limit !== null) { low = Math.min(low, onAxis(limit)); high = Math.max(high, onAxis(limit)); }
      }
    }
    if (low === Infinity) { low = onAxis(0); high = onAxis(3000); }
    if (high - low < 100) { const mid = (high + low) / 2; low = mid - 50; high = mid + 50; }
    const pad = (high - low) * 0.05;
    low -= pad; high += pad;
    const yOnAxis = (value) => area.y + area.h - ((value - low) / (high - low)) * area.h;
    const yOf = (hundredths) => yOnAxis(onAxis(hundredths));

    // Alarms shaded behind everything, whichever sensor's.
    for (const one of series) {
      for (const alarm of one.alarms) {
        const from = Math.max(area.x, xOf(alarm.start));
        const to = Math.min(area.x + area.w, xOf(alarm.end === null ? data.to : alarm.end));
        if (to <= from) continue;
        g.fillStyle = alarm.kind === 'no_reading' ? Colours.missingAlarm : Colours.limitAlarm;
        g.fillRect(from, area.y, to - from, area.h);
      }
    }

    // Grid and the temperature scale.
    g.font = '11px sans-serif';
    g.textBaseline = 'middle';
    const step = niceStep((high - low) / 5);
    g.strokeStyle = Colours.grid;
    g.fillStyle = Colours.text;
    g.textAlign = 'right';
    for (let value = Math.ceil(low / step) * step; value <= high; value += step) {
      const y = Math.round(yOnAxis(value)) + 0.5;
      g.beginPath(); g.moveTo(area.x, y); g.lineTo(area.x + area.w, y); g.stroke();
      g.fillText(hundredthsText(value), area.x - 4, y);
    }
    g.strokeStyle = Colours.axis;
    g.strokeRect(area.x + 0.5, area.y + 0.5, area.w, area.h);
    g.textBaseline = 'top';
    g.textAlign = 'left';
    g.fillText(timeText(data.from, span >= 86400000), area.x, area.y + area.h + 4);
    g.textAlign = 'right';
    g.fillText(timeText(data.to, span >= 86400000), area.x + area.w, area.y + area.h + 4);

    // Limits dashed, each once, in the colour of the first sensor with it.
    g.setLineDash([5, 4]);
    const drawn = new Set();
    series.forEach((one, index) => {
      g.strokeStyle = colourOf(index).line;
      for (const limit of [one.upper, one.lower]) {
        if (limit === null || drawn.has(limit)) continue;
        drawn.add(limit);
        const y = Math.round(yOf(limit)) + 0.5;
        g.beginPath(); g.moveTo(area.x, y); g.lineTo(area.x + area.w, y); g.stroke();
      }
    });
    g.setLineDash([]);

    // Every sensor's bands of summaries, then the line through each column.
    series.forEach((one, index) => {
      g.fillStyle = colourOf(index).band;
      one.columns.forEach((column, i) => {
        if (column && column[4]) {
          const top = yOf(column[1]);
          g.fillRect(area.x + i, top, 1, Math.max(1, yOf(column[0]) - top));
        }
      });
    });
    g.lineWidth = 1.5;
    series.forEach((one, index) => {
      g.strokeStyle = colourOf(index).line;
      g.beginPath();
      let drawing = false;
      one.columns.forEach((column, i) => {
        const x = area.x + i + 0.5;
        if (!column) { drawing = false; return; }
        if (column[5] || !drawing) g.moveTo(x, yOf(column[2])); else g.lineTo(x, yOf(column[2]));
        if (!column[4]) { g.lineTo(x, yOf(column[0])); g.lineTo(x, yOf(column[1])); }
        g.lineTo(x, yOf(column[3]));
        drawing = true;
      });
      g.stroke();
    });
    g.lineWidth = 1;

    $('range').textContent = `${timeText(data.from, true)} – ${timeText(data.to, true)}`;
    showFigures(series);
  },
};

// The legend: each sensor's colour and name (left out for one sensor), with
// the figures of the span.
function showFigures(series) {
  const holder = $('figures');
  const names = series.map((one) => one.name).join('\n');
  if (holder.dataset.names !== names) {
    holder.replaceChildren(...series.map((one, index) => {
      const element = $('figure').content.firstElementChild.cloneNode(true);
      element.querySelector('.swatch').style.backgroundColor = colourOf(index).line;
      element.querySelector('.name').textContent = one.name;
      return element;
    }));
    holder.dataset.names = names;
    holder.classList.toggle('one', series.length === 1);
    holder.classList.toggle('many', series.length > 1);
  }
  const figure = (point) => (point ? temperatureText(point[1]) : '--.--');
  series.forEach((one, index) => {
    const element = holder.children[index];
    element.querySelector('.latest').textContent = figure(one.latest);
    element.querySelector('.lowest').textContent = figure(one.lowest);
    element.querySelector('.highest').textContent = figure(one.highest);
    element.querySelector('.mean').textContent = one.mean === null ? '--.--' : temperatureText(one.mean);
  });
}

function niceStep(rough) {
  const power = 10 ** Math.floor(Math.log10(rough));
  for (const nice of [1, 2, 5, 10]) if (nice * power >= rough) return nice * power;
  return 10 * power;
}

// The cards, the figures and the graph in the unit chosen.
function showUnit() {
  $('unit').value = unit.letter;
  for (const card of now.cards.values()) {
    card.element.querySelector('.unit').textContent = Units[unit.letter].sign.trim();
    if (card.celsius !== null) card.element.querySelector('.celsius').textContent = hundredthsText(unitHundredths(card.celsius));
  }
  view.draw();
}

// Moving through time: the buttons, the arrow keys (Home and End for the
// oldest and newest), dragging with the mouse or a finger.
function wire() {
  $('unit').addEventListener('change', (event) => {
    if (!isUnit(event.target.value)) return;
    unit.letter = event.target.value;
    try { localStorage.setItem('thermometer-unit', unit.letter); } catch (e) { /* kept for this visit only */ }
    showUnit();
  });
  $('span').addEventListener('change', (event) => { view.span = Number(event.target.value); view.ask(); });
  $('back').addEventListener('click', () => view.move(-0.5));
  $('forward').addEventListener('click', () => view.move(0.5));
  $('newest').addEventListener('click', () => { view.end = null; view.ask(); });
  view.canvas.addEventListener('keydown', (event) => {
    const moves = { ArrowLeft: -0.1, ArrowRight: 0.1, PageUp: -1, PageDown: 1 };
    if (event.key in moves) view.move(moves[event.key]);
    else if (event.key === 'End') { view.end = null; view.ask(); } else return;
    event.preventDefault();
  });
  let dragFrom = null;
  view.canvas.addEventListener('pointerdown', (event) => {
    dragFrom = event.clientX;
    view.canvas.setPointerCapture(event.pointerId);
  });
  view.canvas.addEventListener('pointerup', (event) => {
    if (dragFrom === null) return;
    const moved = event.clientX - dragFrom;
    dragFrom = null;
    if (Math.abs(moved) > 3) view.move(-moved / view.columns());
  });
  view.canvas.addEventListener('pointercancel', () => { dragFrom = null; });
  let resize = 0;
  window.addEventListener('resize', () => { clearTimeout(resize); resize = setTimeout(() => view.ask(), 200); });
}

makeCards([{ name: '' }]);  // "--.--" until the service has said its sensors
askNow();
wire();
showUnit();
listen();
view.ask();
