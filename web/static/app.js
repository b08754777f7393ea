// The pages' behaviour: login and logout, the card import with its
// progress, the record's chart with zoom, the basic-info form, the backups,
// the card's initialisation and the restore of a saved image. Plain
// JavaScript loaded from /static/ (no inline script, nothing from outside).
// Every text from a request or a record goes in as textContent, never as
// markup. A page without JavaScript still shows everything the server
// rendered.
'use strict';

(function () {
  const csrfMeta = document.querySelector('meta[name="csrf-token"]');
  const csrf = csrfMeta ? csrfMeta.getAttribute('content') : '';

  // A call of the API: the JSON document (or null) with the status.
  async function api(method, url, body) {
    const headers = { 'Accept': 'application/json' };
    if (method !== 'GET') headers['X-CSRF-Token'] = csrf;
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const response = await fetch(url, {
      method: method,
      headers: headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: 'same-origin',
    });
    let doc = null;
    const type = response.headers.get('Content-Type') || '';
    if (type.indexOf('json') >= 0) {
      try { doc = await response.json(); } catch (e) { doc = null; }
    }
    return { status: response.status, ok: response.ok, doc: doc };
  }

  function el(tag, attrs, children) {
    const node = document.createElement(tag);
    if (attrs) {
      for (const [k, v] of Object.entries(attrs)) {
        if (k === 'text') node.textContent = v;
        else node.setAttribute(k, v);
      }
    }
    for (const c of children || []) node.append(c);
    return node;
  }

  function say(box, text, kind) {
    if (!box) return;
    box.hidden = false;
    box.className = 'message' + (kind ? ' ' + kind : '');
    box.textContent = text;
  }

  // The message of an error document, whatever member carries it.
  function why(result) {
    const d = result.doc;
    if (d && typeof d === 'object') {
      if (typeof d.error === 'string') return d.error;
      if (d.error && typeof d.error.message === 'string') return d.error.message;
      if (typeof d.message === 'string') return d.message;
    }
    return 'the server answered ' + result.status;
  }

  // --- login and logout -------------------------------------------------
  function setUpLogin() {
    const form = document.getElementById('login-form');
    if (!form) return;
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const box = document.getElementById('login-message');
      const result = await api('POST', '/api/v1/login', {
        user: form.elements.user.value,
        password: form.elements.password.value,
      });
      if (result.ok) {
        // The server let only a path of its own into data-next.
        const next = form.getAttribute('data-next') || '/';
        window.location.assign(next.charAt(0) === '/' && next.charAt(1) !== '/' && next.indexOf('\\') < 0 ? next : '/');
        return;
      }
      form.elements.password.value = '';
      say(box, result.status === 401 ? 'Wrong name or password.' : why(result), 'error');
      form.elements.password.focus();
    });
  }

  function setUpLogout() {
    const button = document.getElementById('logout');
    if (!button) return;
    button.addEventListener('click', async () => {
      await api('POST', '/api/v1/logout');
      window.location.assign('/login');
    });
  }

  // --- this evening: import with progress -------------------------------
  function fileName(path) {
    return String(path).split(/[\\/]/).pop();
  }

  function listOf(title, items, linkOf) {
    const section = el('section', { class: 'import-list' }, [el('h3', { text: title + ': ' + items.length })]);
    if (items.length === 0) return section;
    const ul = el('ul');
    for (const p of items) {
      ul.append(el('li', { class: 'file' }, [linkOf ? linkOf(p) : document.createTextNode(String(p))]));
    }
    section.append(ul);
    return section;
  }

  function findingsTable(rows) {
    const body = el('tbody');
    for (const f of rows) {
      body.append(el('tr', { class: String(f.rule) }, [
        el('td', { class: 'rule', text: String(f.rule) }),
        el('td', { class: 'time', text: String(f.start).replace('T', ' ') }),
        el('td', { class: 'time', text: String(f.end).replace('T', ' ') }),
        el('td', { class: 'num', text: String(f.value) + ' ' + String(f.unit) }),
        el('td', { text: String(f.driver).padStart(8, '0') }),
        el('td', { class: 'file', text: fileName(f.file) }),
      ]));
    }
    const head = el('thead', null, [el('tr', null, ['rule', 'from', 'to', 'figure', 'driver', 'record file']
      .map((t) => el('th', { scope: 'col', text: t })))]);
    return el('table', { class: 'findings list' }, [head, body]);
  }

  // What an import brought in, from its summary: whose card, the days,
  // the operations and day files saved (each a link to its page), what was
  // set aside, and the findings of the records just saved. The summary's
  // names are the core's, as the terminal shows them; the listing's are as
  // stored, so a record's link names its driver by the code alone.
  function crewText(c) {
    if (!c) return '';
    return String(c.code).padStart(8, '0') + (c.name ? ' ' + String(c.name) : '');
  }

  async function showImportResult(slotBox, doc) {
    const out = slotBox.querySelector('.import-result');
    out.hidden = false;
    out.replaceChildren();
    const list = (x) => Array.isArray(x) ? x : [];
    const saved = list(doc.saved);
    const card = doc.card && doc.card.driver ? crewText(doc.card.driver) : '';
    out.append(el('p', { class: 'message ok', text: (card ? 'Imported the card of driver ' + card : 'Imported the card') +
      ': ' + saved.length + ' record files saved.' }));
    out.append(el('p', { class: 'import-drivers', text: 'Drivers: ' + (list(doc.drivers).map(crewText).join(', ') || 'none') + '.' }));
    out.append(el('p', { class: 'import-days', text: 'Days: ' + (list(doc.days).join(', ') || 'none') + '.' }));
    // The ids of the records just written, from the listing.
    const listing = await api('GET', '/api/v1/records');
    const byPath = new Map();
    if (listing.ok && listing.doc) for (const r of list(listing.doc.records)) if (r && r.file) byPath.set(String(r.file), r);
    const linkOf = (p) => {
      const r = byPath.get(String(p));
      if (!r) return document.createTextNode(fileName(p));
      return el('a', { href: '/records/' + encodeURIComponent(r.id), text: String(r.date) + ' ' +
        String(r.start).slice(11) + '  ' + crewText({ code: r.driver ? r.driver.code : 0 }) + '  ' + fileName(p) });
    };
    out.append(listOf('Operations saved', list(doc.operations), linkOf));
    out.append(listOf('Day files saved (24-hour data)', list(doc.day_files), linkOf));
    out.append(listOf('Set aside: older copies replaced', list(doc.replaced)));
    out.append(listOf('Set aside: older copies kept (edited by hand)', list(doc.kept)));
    out.append(listOf('Set aside: the same operation as another file', list(doc.set_aside),
      (d) => document.createTextNode(fileName(d.file) + ' (the same operation as ' + fileName(d.counted) + ')')));
    const rows = list(doc.findings);
    const section = el('section', { class: 'import-findings' }, [el('h3', { text: 'Findings: ' + rows.length })]);
    section.append(rows.length === 0 ? el('p', { class: 'no-findings', text: 'No findings: every rule holds.' })
      : findingsTable(rows));
    out.append(section);
  }

  function setUpImport() {
    for (const button of document.querySelectorAll('button[data-import-slot]')) {
      button.addEventListener('click', async () => {
        const slot = button.getAttribute('data-import-slot');
        const box = button.closest('.slot');
        const bar = box.querySelector('progress');
        const message = box.querySelector('.import-message');
        button.disabled = true;
        bar.hidden = false;
        bar.removeAttribute('value');
        say(message, 'Importing…');
        let polling = true;
        const poll = async () => {
          while (polling) {
            const p = await api('GET', '/api/v1/cards/' + encodeURIComponent(slot) + '/progress');
            if (p.ok && p.doc && p.doc.total > 0) {
              bar.max = p.doc.total;
              bar.value = Math.min(p.doc.done, p.doc.total);
            }
            await new Promise((r) => setTimeout(r, 300));
          }
        };
        const poller = poll();
        const result = await api('POST', '/api/v1/cards/' + encodeURIComponent(slot) + '/import', {});
        polling = false;
        await poller;
        button.disabled = false;
        if (result.ok && result.doc) {
          bar.max = 1;
          bar.value = 1;
          say(message, 'Import done.', 'ok');
          await showImportResult(box, result.doc);
        } else {
          bar.hidden = true;
          say(message, result.status === 409 ? 'A card import or initialisation is running; try again when it ends.'
            : 'The import failed: ' + why(result), 'error');
        }
      });
    }
  }

  // --- a record: the chart ----------------------------------------------
  // The series document (GET /api/v1/records/{id}/series): "speed_kmh",
  // "rpm" (null without engine data) and "distance_km", each a list of
  // [time, value] with each bucket's lowest and highest value, so a line
  // through them keeps every peak.
  const PANELS = [
    { key: 'speed_kmh', label: 'km/h', height: 170, cls: 'band-speed', minimum: 10 },
    { key: 'rpm', label: 'rpm', height: 110, cls: 'band-engine', minimum: 1000 },
    { key: 'distance_km', label: 'km', height: 80, cls: 'line-distance', minimum: 1 },
  ];
  const LEFT = 64, RIGHT = 16, TOP = 16, GAP = 26, WIDTH = 960;
  const SVGNS = 'http://www.w3.org/2000/svg';

  function svg(tag, attrs, text) {
    const node = document.createElementNS(SVGNS, tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // A time of the series as milliseconds on the recorder's clock (taken
  // as UTC, so no time zone moves it).
  function timeOf(t) {
    const m = /^(\d{4})-(\d\d)-(\d\d)[T ](\d\d):(\d\d)(?::(\d\d)(\.5)?)?$/.exec(String(t).trim());
    if (!m) return NaN;
    return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +(m[6] || 0)) + (m[7] ? 500 : 0);
  }
  function isoOf(ms) {
    return new Date(ms).toISOString().slice(0, 19);
  }
  function clockOf(ms, withDate) {
    const iso = isoOf(ms);
    return withDate ? iso.slice(5, 10) + ' ' + iso.slice(11, 16) : iso.slice(11, 16);
  }
  function niceTop(v, minimum) {
    v = Math.max(v, minimum);
    const p = Math.pow(10, Math.floor(Math.log10(v)));
    for (const m of [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10]) if (m * p >= v) return m * p;
    return 10 * p;
  }

  // The [time, value] pairs of one series as {t, v}.
  function pointsOf(list) {
    if (!Array.isArray(list)) return null;
    const out = [];
    for (const p of list) {
      if (!Array.isArray(p) || p.length < 2) continue;
      const t = timeOf(p[0]);
      const v = Number(p[1]);
      if (!Number.isNaN(t) && Number.isFinite(v)) out.push({ t: t, v: v });
    }
    return out;
  }

  function drawChart(area, doc, from, to) {
    const plot = WIDTH - LEFT - RIGHT;
    let height = TOP;
    for (const p of PANELS) height += p.height + GAP;
    const root = svg('svg', { viewBox: '0 0 ' + WIDTH + ' ' + height, role: 'img',
      'aria-label': 'speed, engine revolutions and distance from ' + isoOf(from) + ' to ' + isoOf(to) });
    const span = Math.max(to - from, 1000);
    const xOf = (t) => LEFT + Math.min(Math.max(t - from, 0), span) * plot / span;
    const withDate = isoOf(from).slice(0, 10) !== isoOf(to).slice(0, 10);
    const steps = [60, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800];
    let step = steps[steps.length - 1];
    for (const s of steps) if (span / 1000 / s <= 10) { step = s; break; }
    let top = TOP;
    let drawnPoints = 0;
    for (const panel of PANELS) {
      const bottom = top + panel.height;
      const points = pointsOf(doc[panel.key]);
      let high = 0;
      for (const p of points || []) high = Math.max(high, p.v);
      const scale = niceTop(high, panel.minimum);
      const yOf = (v) => Math.min(Math.max(bottom - v / scale * panel.height, top), bottom);
      const g = svg('g', { class: 'panel', 'data-panel': panel.key });
      for (let k = 0; k <= 4; ++k) {
        const v = scale * k / 4;
        g.append(svg('line', { class: 'grid', x1: LEFT, x2: LEFT + plot, y1: yOf(v), y2: yOf(v) }));
        g.append(svg('text', { class: 'label', x: LEFT - 5, y: yOf(v) + 4, 'text-anchor': 'end' },
          String(Math.round(v * 10) / 10)));
      }
      for (let t = Math.ceil(from / 1000 / step) * step; t * 1000 <= to; t += step) {
        const x = xOf(t * 1000);
        g.append(svg('line', { class: 'grid', x1: x, x2: x, y1: top, y2: bottom + 3 }));
        g.append(svg('text', { class: 'label', x: x, y: bottom + 14, 'text-anchor': 'middle' },
          clockOf(t * 1000, withDate)));
      }
      g.append(svg('rect', { class: 'frame', x: LEFT, y: top, width: plot, height: panel.height }));
      g.append(svg('text', { class: 'label', x: 14, y: top + panel.height / 2,
        transform: 'rotate(-90 14 ' + (top + panel.height / 2) + ')', 'text-anchor': 'middle' }, panel.label));
      if (points === null) {
        g.append(svg('text', { class: 'label no-engine', x: LEFT + plot / 2, y: top + panel.height / 2,
          'text-anchor': 'middle' }, 'no engine revolutions in this record'));
      } else if (points.length > 0) {
        let d = '';
        for (const p of points) {
          d += (d ? ' L' : 'M') + xOf(p.t).toFixed(1) + ' ' + yOf(p.v).toFixed(1);
        }
        g.append(svg('path', { class: 'series ' + panel.cls, d: d, fill: 'none',
          stroke: panel.key === 'speed_kmh' ? '#1f77b4' : panel.key === 'rpm' ? '#d62728' : '#2ca02c' }));
        drawnPoints = Math.max(drawnPoints, points.length);
      }
      root.append(g);
      top = bottom + GAP;
    }
    const selection = svg('rect', { class: 'select', x: 0, y: TOP, width: 0, height: height - TOP - GAP, visibility: 'hidden' });
    root.append(selection);
    area.replaceChildren(root);
    area.setAttribute('data-shown-from', isoOf(from));
    area.setAttribute('data-shown-to', isoOf(to));
    area.setAttribute('data-points', String(drawnPoints));
    return { root: root, selection: selection, plot: plot };
  }

  function setUpChart() {
    const area = document.querySelector('.chart-area[data-series]');
    if (!area) return;
    const url = area.getAttribute('data-series');
    const recordFrom = timeOf(area.getAttribute('data-from'));
    const recordTo = timeOf(area.getAttribute('data-to'));
    const status = document.getElementById('chart-status');
    const form = document.getElementById('chart-window');
    let view = { from: recordFrom, to: recordTo };
    let drawn = null;
    let loading = 0;

    async function show(from, to) {
      from = Math.max(recordFrom, Math.min(from, recordTo));
      to = Math.min(recordTo, Math.max(to, from + 1000));
      view = { from: from, to: to };
      const ticket = ++loading;
      const points = Math.max(100, Math.min(2000, Math.round(area.clientWidth || 960)));
      const result = await api('GET', url + '?from=' + encodeURIComponent(isoOf(from)) + '&to=' +
        encodeURIComponent(isoOf(to)) + '&points=' + points);
      if (ticket !== loading) return;
      if (!result.ok || !result.doc) {
        say(status, 'The chart could not be loaded: ' + why(result), 'error');
        return;
      }
      drawn = drawChart(area, result.doc, from, to);
      if (form) {
        form.elements.from.value = isoOf(from);
        form.elements.to.value = isoOf(to);
      }
      say(status, 'Shown: ' + isoOf(from).replace('T', ' ') + ' to ' + isoOf(to).replace('T', ' ') + '.');
    }

    // Zoom by dragging a window across the chart.
    const timeAt = (clientX) => {
      const box = drawn.root.getBoundingClientRect();
      const x = (clientX - box.left) * WIDTH / box.width;
      const share = Math.min(Math.max((x - LEFT) / drawn.plot, 0), 1);
      return view.from + share * (view.to - view.from);
    };
    let dragStart = null;
    area.addEventListener('pointerdown', (e) => {
      if (!drawn) return;
      dragStart = e.clientX;
      area.setPointerCapture(e.pointerId);
    });
    area.addEventListener('pointermove', (e) => {
      if (dragStart === null || !drawn) return;
      const box = drawn.root.getBoundingClientRect();
      const a = (Math.min(dragStart, e.clientX) - box.left) * WIDTH / box.width;
      const b = (Math.max(dragStart, e.clientX) - box.left) * WIDTH / box.width;
      drawn.selection.setAttribute('x', Math.max(a, LEFT));
      drawn.selection.setAttribute('width', Math.max(Math.min(b, LEFT + drawn.plot) - Math.max(a, LEFT), 0));
      drawn.selection.setAttribute('visibility', 'visible');
    });
    area.addEventListener('pointerup', (e) => {
      if (dragStart === null || !drawn) return;
      const a = timeAt(Math.min(dragStart, e.clientX));
      const b = timeAt(Math.max(dragStart, e.clientX));
      dragStart = null;
      drawn.selection.setAttribute('visibility', 'hidden');
      if (b - a >= 2000) show(a, b);
    });
    // Keyboard: + and - zoom around the middle, the arrows move, 0 shows all.
    area.addEventListener('keydown', (e) => {
      const span = view.to - view.from;
      const mid = view.from + span / 2;
      if (e.key === '+' || e.key === '=') show(mid - span / 4, mid + span / 4);
      else if (e.key === '-') show(mid - span, mid + span);
      else if (e.key === 'ArrowLeft') show(view.from - span / 4, view.to - span / 4);
      else if (e.key === 'ArrowRight') show(view.from + span / 4, view.to + span / 4);
      else if (e.key === '0' || e.key === 'Home') show(recordFrom, recordTo);
      else return;
      e.preventDefault();
    });
    if (form) {
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        const a = timeOf(form.elements.from.value);
        const b = timeOf(form.elements.to.value);
        if (Number.isNaN(a) || Number.isNaN(b) || b <= a) {
          say(status, 'Give the window as two times, the first before the second (YYYY-MM-DDTHH:MM:SS).', 'error');
          return;
        }
        show(a, b);
      });
      const all = document.getElementById('chart-all');
      if (all) all.addEventListener('click', () => show(recordFrom, recordTo));
    }
    show(recordFrom, recordTo);
  }

  // --- a record: the basic-info form and the backups ---------------------
  function setUpBasicInfo() {
    const form = document.getElementById('basic-info-form');
    if (!form) return;
    const message = document.getElementById('basic-info-message');
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const changes = {};
      for (const input of form.querySelectorAll('input[name]')) {
        input.removeAttribute('aria-invalid');
        const err = document.getElementById('error-' + input.name);
        if (err) err.textContent = '';
        if (input.value !== input.defaultValue) changes[input.name] = input.value;
      }
      if (Object.keys(changes).length === 0) {
        say(message, 'Nothing changed.');
        return;
      }
      const result = await api('PATCH', form.getAttribute('data-url'), changes);
      if (result.ok) {
        // The record as written: a changed driver or car code brought its
        // name from the master.
        const written = (result.doc && result.doc.basic_info) || {};
        for (const input of form.querySelectorAll('input[name]')) {
          const value = written[input.name];
          if (typeof value === 'string' || typeof value === 'number') input.value = String(value);
          input.defaultValue = input.value;
        }
        say(message, 'Saved: ' + Object.keys(changes).join(', ') + '. The file as it was is kept as a backup.', 'ok');
        refreshBackups();
        return;
      }
      const d = result.doc || {};
      const field = d.field || (d.error && d.error.field);
      const input = field ? form.querySelector('input[name="' + CSS.escape(field) + '"]') : null;
      if (result.status === 422 && input) {
        input.setAttribute('aria-invalid', 'true');
        const err = document.getElementById('error-' + field);
        if (err) err.textContent = why(result);
        input.focus();
        say(message, 'Not saved: ' + field + ' was refused; the file is unchanged.', 'error');
      } else {
        say(message, 'Not saved: ' + why(result), 'error');
      }
    });
  }

  function backupRow(b) {
    const number = String(b.number);
    const button = el('button', { type: 'button', 'data-restore-backup': number, text: 'Restore' });
    return el('tr', null, [el('td', { class: 'file', text: fileName(b.file) }),
      el('td', { class: 'num', text: String(b.size_bytes) + ' bytes' }), el('td', null, [button])]);
  }

  async function refreshBackups() {
    const list = document.getElementById('backups');
    if (!list || !list.getAttribute('data-url')) return;
    const result = await api('GET', list.getAttribute('data-url'));
    if (!result.ok || !result.doc || !Array.isArray(result.doc.backups)) return;
    const body = list.querySelector('tbody');
    body.replaceChildren(...result.doc.backups.map(backupRow));
    list.hidden = result.doc.backups.length === 0;
    const none = document.getElementById('no-backups');
    if (none) none.hidden = result.doc.backups.length !== 0;
  }

  function setUpBackups() {
    const list = document.getElementById('backups');
    if (!list) return;
    const message = document.getElementById('backups-message');
    list.addEventListener('click', async (event) => {
      const button = event.target.closest('button[data-restore-backup]');
      if (!button) return;
      const number = button.getAttribute('data-restore-backup');
      if (button.getAttribute('data-confirm') !== 'yes') {
        button.setAttribute('data-confirm', 'yes');
        button.textContent = 'Restore backup ' + number + ': press again to confirm';
        return;
      }
      const result = await api('POST', list.getAttribute('data-url') + '/' + encodeURIComponent(number) + '/restore');
      if (result.ok) {
        say(message, 'Restored backup ' + number + '; the file as it was is kept as ' +
          fileName((result.doc && result.doc.kept_as) || '') + '. Reloading…', 'ok');
        window.location.reload();
      } else {
        say(message, 'Not restored: ' + why(result), 'error');
      }
    });
  }

  // --- the card: initialise, restore a saved image -----------------------
  function setUpCardInit() {
    const form = document.getElementById('card-init-form');
    if (!form) return;
    const message = document.getElementById('card-init-message');
    const confirmBox = document.getElementById('card-init-confirm');
    const run = async () => {
      const slot = form.elements.slot.value;
      const body = { driver_code: Number(form.elements.driver_code.value) };
      if (form.elements.force.checked) body.force = true;
      if (form.elements.day24 && form.elements.day24.checked) body['24h'] = true;
      say(message, 'Initialising the card in slot ' + slot + '…');
      const result = await api('POST', '/api/v1/cards/' + encodeURIComponent(slot) + '/init', body);
      confirmBox.hidden = true;
      if (result.ok) {
        const d = result.doc || {};
        const image = d.image || '';
        say(message, 'The card in slot ' + slot + ' is initialised for ' + body.driver_code + '.' +
          (image ? ' Its data was saved first as ' + image + '.' : ' Nothing had to be saved first.'), 'ok');
        const where = document.getElementById('card-init-image');
        if (where) where.textContent = image;
      } else {
        say(message, result.status === 409 ? 'A card import or initialisation is running; try again when it ends.'
          : 'Not initialised: ' + why(result), 'error');
      }
    };
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      if (form.elements.force.checked) {
        // Forcing erases what the card holds that was not imported: one
        // more step, said in words, before it runs.
        confirmBox.hidden = false;
        document.getElementById('card-init-confirm-yes').focus();
        return;
      }
      run();
    });
    document.getElementById('card-init-confirm-yes').addEventListener('click', run);
    document.getElementById('card-init-confirm-no').addEventListener('click', () => {
      confirmBox.hidden = true;
      say(message, 'Nothing was done.');
    });
  }

  function setUpImageRestore() {
    const form = document.getElementById('image-restore-form');
    if (!form) return;
    const message = document.getElementById('image-restore-message');
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const select = form.elements.image;
      const shown = select.options[select.selectedIndex].textContent;
      const result = await api('POST', '/api/v1/images/' + encodeURIComponent(select.value) + '/restore');
      if (result.ok) {
        const d = result.doc || {};
        say(message, 'Restored ' + shown + ' as the card image ' + (d.card || '') +
          '; give it to the reader (VEXIO_CARD) to import it.', 'ok');
      } else {
        say(message, 'Not restored: ' + why(result), 'error');
      }
    });
  }

  // --- housekeeping: archive the old records, update the names ----------
  function moveList(moves) {
    return el('ul', { class: 'moves' }, moves.map((m) =>
      el('li', null, [el('span', { class: 'file', text: m.from }), ' → ',
        el('span', { class: 'file', text: m.to })])));
  }

  function setUpArchive() {
    const form = document.getElementById('archive-form');
    if (!form) return;
    const confirmBox = document.getElementById('archive-confirm');
    const result = document.getElementById('archive-result');
    const run = async () => {
      confirmBox.hidden = true;
      const folder = form.elements.archive.value;
      const answer = await api('POST', form.getAttribute('data-url'), { archive: folder });
      const d = answer.doc || {};
      const moved = Array.isArray(d.archived) ? d.archived : [];
      const parts = [];
      if (answer.ok) {
        parts.push(el('p', { class: 'message ok', text: 'Archived ' + form.getAttribute('data-count') +
          ' (' + moved.length + ' files) in ' + (d.archive || folder) + '. Nothing was deleted.' }));
        form.hidden = true;
        const table = document.getElementById('due-records');
        if (table) table.hidden = true;
      } else {
        parts.push(el('p', { class: 'message error', role: 'alert', text: 'Not archived: ' + why(answer) }));
        if (Array.isArray(d.taken) && d.taken.length) {
          parts.push(el('p', { text: 'Already in the archive:' }));
          parts.push(el('ul', { class: 'taken' }, d.taken.map((t) => el('li', { class: 'file', text: t }))));
        }
      }
      if (moved.length) parts.push(moveList(moved));
      result.replaceChildren(...parts);
    };
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      // Moving files out of the data folder: one more step, said in words.
      document.getElementById('archive-confirm-text').textContent = 'Move ' +
        form.getAttribute('data-count') + ' and the ' + form.getAttribute('data-files') +
        ' files with them to ' + form.elements.archive.value + '? They leave the data folder ' +
        'and the records list; nothing is deleted.';
      confirmBox.hidden = false;
      document.getElementById('archive-confirm-yes').focus();
    });
    document.getElementById('archive-confirm-yes').addEventListener('click', run);
    document.getElementById('archive-confirm-no').addEventListener('click', () => {
      confirmBox.hidden = true;
      result.replaceChildren(el('p', { class: 'message', text: 'Nothing was moved.' }));
    });
  }

  function setUpNames() {
    const form = document.getElementById('names-form');
    if (!form) return;
    const result = document.getElementById('names-result');
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const answer = await api('POST', form.getAttribute('data-url'));
      const d = answer.doc || {};
      const records = Array.isArray(d.records) ? d.records : [];
      const parts = [];
      if (answer.ok) {
        parts.push(el('p', { class: 'message ok', text: 'Names updated in ' + records.length +
          ' record file' + (records.length === 1 ? '' : 's') + '; each as it was is kept as a backup.' }));
        form.hidden = true;
      } else {
        parts.push(el('p', { class: 'message error', role: 'alert', text: 'Not all updated: ' + why(answer) }));
      }
      parts.push(el('ul', { class: 'changed' }, records.map((r) => el('li', null, [
        el('span', { class: 'file', text: fileName(r.file) }), ': ',
        (r.fields || []).map((f) => f.friendly + ' ' + f.before + ' → ' + f.after).join(', '),
        r.backup ? ' (kept as ' + fileName(r.backup) + ')' : '']))));
      result.replaceChildren(...parts);
    });
  }

  function start() {
    setUpLogin();
    setUpLogout();
    setUpImport();
    setUpChart();
    setUpBasicInfo();
    setUpBackups();
    setUpCardInit();
    setUpImageRestore();
    setUpArchive();
    setUpNames();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();

document.addEventListener('DOMContentLoaded', () => {
  const button = document.getElementById('print');
  if (button) button.addEventListener('click', () => window.print());
});
