// flysplit's quick-look page: draws the run's data (the JSON in #look-data) with uPlot, one
// panel per column of numbers on one shared UTC time axis, and the run's summary above.
// When done it sets data-look="ok", data-panels (the column panels drawn) and data-shown
// (those the filter box lets through) on <body>; when drawing fails, data-look="error" and
// the reason on the page.
(function () {
  "use strict";

  const body = document.body;
  let failed = false;

  function fail(err) {
    if (failed) return;
    failed = true;
    body.setAttribute("data-look", "error");
    const box = el("div", { class: "look-error", role: "alert" },
      "The quick look could not be drawn: " + (err && err.message ? err.message : String(err)));
    body.prepend(box);
  }
  window.addEventListener("error", (e) => fail(e.error || e.message));

  // An element with attributes and children (text children become text nodes, never markup).
  function el(tag, attrs, ...kids) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
    for (const kid of kids) e.append(kid);
    return e;
  }

  function iso(t) {
    return new Date(Math.round(t * 1000)).toISOString().replace(".000Z", "Z");
  }

  function duration(s) {
    if (s < 1) return +(s * 1000).toPrecision(4) + " ms";
    if (s < 120) return +s.toPrecision(4) + " s";
    if (s < 7200) return +(s / 60).toPrecision(4) + " min";
    if (s < 172800) return +(s / 3600).toPrecision(4) + " h";
    return +(s / 86400).toPrecision(4) + " days";
  }

  function value(v) {
    return v == null ? "–" : String(+v.toPrecision(7));
  }

  const palette = ["#1b6ac9", "#c9341b", "#2a9d3c", "#8a3fc9", "#c98a1b", "#1bb0c9"];

  // Flags in kFlags order, and how suspect and failed values are marked on a panel.
  const flagNames = ["good", "unknown", "suspect", "fail", "missing"];
  const flagMarks = { suspect: "#e0a000", fail: "#b00020" };

  // ---- axis labels -------------------------------------------------------------------
  // Labels are measured in the axes' own font, so that axes make room for them: no label
  // is cut at an edge and none overlaps its neighbour, at any width.
  const axisFont = "12px system-ui, sans-serif";
  const measure = document.createElement("canvas").getContext("2d");
  function textWidth(s) {
    measure.font = axisFont;
    return Math.max(0, ...String(s).split("\n").map((line) => measure.measureText(line).width));
  }
  const tickRoom = 10 + 5 + 4;  // uPlot's tick and gap, and a margin
  // The widest time label: a date, or a clock to the millisecond.
  const timeWidth = Math.ceil(Math.max(textWidth("0000-00-00"), textWidth("00:00:00.000")));
  // Every panel's value axis is as wide as the widest label any has shown, so that all
  // plotting areas line up under the shared time axis; it only grows.
  let yWidth = Math.ceil(timeWidth / 2) + 2;
  let relayout = false;
  function ySize(u, values) {
    const need = Math.ceil(Math.max(0, ...(values || []).map(textWidth)) + tickRoom);
    if (need > yWidth) {
      yWidth = need;
      if (!relayout) {
        relayout = true;
        setTimeout(() => {
          relayout = false;
          for (const c of charts) c.u.setSize({ width: c.u.width, height: c.u.height });
        }, 0);
      }
    }
    return yWidth;
  }

  // ---- the summary -------------------------------------------------------------------
  function row(table, head, cell, attrs) {
    table.append(el("tr", {}, el("th", {}, head), el("td", attrs || {}, cell)));
  }

  function summary(d) {
    const t = el("table", { class: "summary", id: "summary" });
    row(t, "inputs", d.inputs.join(", "));
    row(t, "layout", d.layout);
    // Table files: the station, logger, program and table of their environment lines.
    if (d.logger) row(t, "logger", d.logger, { "data-summary": "logger" });
    row(t, "lines read", String(d.lines), { class: "n", "data-summary": "lines" });
    const log = d.log;
    log.kinds.forEach((k, i) => {
      const name = log.rejects[i] ? "rejected: " + k : k.replace("_", " ");
      const attrs = { class: "n" };
      attrs[log.rejects[i] ? "data-rejected" : "data-summary"] = k;
      row(t, name, String(log.counts[i]), attrs);
    });
    row(t, "time range", d.range ? iso(d.tRef + d.range[0]) + " to " + iso(d.tRef + d.range[1])
      : "no row has a time", { "data-summary": "range" });
    const a = el("table", { class: "summary", id: "arrays" },
      el("tr", {}, ...["array", "ID", "rows", "rows without time", "median interval", "gaps",
        "longest gaps"].map((h) => el("th", {}, h))));
    for (const arr of d.arrays) {
      const gaps = el("ul", {});
      for (const [from, to] of arr.gaps.slice(0, 10)) {
        gaps.append(el("li", { "data-summary": "gap", "data-array": arr.name },
          iso(d.tRef + from) + " to " + iso(d.tRef + to) + " (" + duration(to - from) + ")"));
      }
      a.append(el("tr", { "data-array": arr.name },
        el("td", {}, arr.name), el("td", { class: "n" }, arr.table ? "–" : String(arr.id)),
        el("td", { class: "n", "data-summary": "rows" }, String(arr.rows)),
        el("td", { class: "n" }, String(arr.untimed)),
        el("td", { class: "n", "data-summary": "median" },
          arr.median > 0 ? duration(arr.median) : "–"),
        el("td", { class: "n", "data-summary": "gaps" }, String(arr.gapCount)),
        el("td", {}, gaps)));
    }
    return [t, a];
  }

  function key(flagged) {
    const item = (cls, text) => el("span", {}, el("i", { class: cls }), text);
    const flags = flagged ? [item("key-suspect", "suspect value"), item("key-fail", "failed value")]
      : [];
    return el("p", { class: "key" },
      item("mark-rejected", "rejected lines"), item("mark-backwards", "time going backwards"),
      item("gap-band", "gap (longer than twice the median interval)"),
      item("mark-missing", "missing (first sentinel)"),
      item("mark-over", "over range (other sentinels)"), ...flags,
      "Drag to zoom, double-click to see all.");
  }

  // Axis labels in UTC on a 24-hour clock (to the tenth, hundredth or thousandth of a second
  // when the ticks are that close), with the date under the first label of a day.
  function timeLabels(u, splits, axisIdx, space, incr) {
    let day = "";
    const end = incr >= 86400 ? 11 : incr >= 60 ? 16 : incr >= 1 ? 19 :
      incr >= 0.1 ? 21 : incr >= 0.01 ? 22 : 23;
    return splits.map((t) => {
      const s = new Date(Math.round(t * 1000)).toISOString();
      const clock = end > 11 ? s.slice(11, end) : "";
      const date = s.slice(0, 10);
      const label = date !== day ? (clock ? clock + "\n" + date : date) : clock;
      day = date;
      return label;
    });
  }

  // ---- the charts ----------------------------------------------------------------------
  const charts = [];
  let full = [0, 1];
  let syncing = false;

  function setAll(min, max) {
    syncing = true;
    try {
      for (const c of charts) c.u.setScale("x", { min, max });
    } finally {
      syncing = false;
    }
  }

  function place(c) {
    const u = c.u;
    const w = parseFloat(u.over.style.width) || u.over.clientWidth;
    for (const m of c.marks) {
      const a = u.valToPos(m.from, "x");
      const b = m.to === undefined ? a : u.valToPos(m.to, "x");
      const shown = b >= 0 && a <= w;
      m.el.style.display = shown ? "" : "none";
      if (!shown) continue;
      m.el.style.left = Math.max(a, 0) + "px";
      if (m.to !== undefined) m.el.style.width = Math.max(Math.min(b, w) - Math.max(a, 0), 1) + "px";
    }
  }

  function options(width, height, label, color, yAxis) {
    return {
      width, height,
      tzDate: (ts) => uPlot.tzDate(new Date(ts * 1e3), "Etc/UTC"),
      cursor: {
        sync: { key: "look" },
        drag: { x: true, y: false },
        bind: { dblclick: () => () => { setAll(full[0], full[1]); return null; } },
      },
      scales: { x: { time: true } },
      series: [
        { value: (u, v) => (v == null ? "–" : iso(v)) },
        { label, stroke: color, width: 1, spanGaps: false, points: { show: false },
          value: (u, v) => value(v) },
      ],
      // Room on the right for half the last time label.
      padding: [null, Math.ceil(timeWidth / 2) + 2, null, null],
      axes: [{ values: timeLabels, space: timeWidth + 16, font: axisFont },
        Object.assign({ size: ySize, font: axisFont }, yAxis)],
      hooks: {
        setSize: [(u) => {
          const c = charts.find((x) => x.u === u);
          if (c) place(c);
        }],
        setScale: [(u, k) => {
          if (k !== "x") return;
          const c = charts.find((x) => x.u === u);
          if (c) place(c);
          if (!syncing && c) setAll(u.scales.x.min, u.scales.x.max);
        }],
      },
    };
  }

  function chart(parent, opts, data) {
    const c = { u: null, marks: [] };
    charts.push(c);
    c.u = new uPlot(opts, data, parent);
    return c;
  }

  // Suspect values as rings and failed ones as filled diamonds, at the lowest and the
  // highest of each in a bucket; drawn on the canvas, clipped to the plotting area.
  function drawFlags(u, d, col) {
    const ctx = u.ctx, r = 3.5 * devicePixelRatio;
    ctx.save();
    ctx.beginPath();
    ctx.rect(u.bbox.left, u.bbox.top, u.bbox.width, u.bbox.height);
    ctx.clip();
    for (const kind of ["suspect", "fail"]) {
      ctx.strokeStyle = ctx.fillStyle = flagMarks[kind];
      ctx.lineWidth = 1.5 * devicePixelRatio;
      for (const [, , tl, vl, th, vh] of col[kind] || []) {
        for (const [t, v] of tl === th && vl === vh ? [[tl, vl]] : [[tl, vl], [th, vh]]) {
          const x = u.valToPos(d.tRef + t, "x", true), y = u.valToPos(v, "y", true);
          ctx.beginPath();
          if (kind === "fail") {
            ctx.moveTo(x, y - r);
            ctx.lineTo(x + r, y);
            ctx.lineTo(x, y + r);
            ctx.lineTo(x - r, y);
            ctx.closePath();
            ctx.fill();
          } else {
            ctx.arc(x, y, r, 0, 2 * Math.PI);
            ctx.stroke();
          }
        }
      }
    }
    ctx.restore();
  }

  function addMark(c, cls, attrs, title, from, to) {
    const e = el("span", Object.assign({ class: cls, title }, attrs));
    c.u.over.append(e);
    c.marks.push({ el: e, from, to });
  }

  // The M4 values of a column as points: four per bucket in time order, one where all four
  // are alike, and a null where the line breaks (a gap before or inside the bucket).
  function points(d, arr, col) {
    const xs = [], ys = [];
    const before = new Set(col.bb), inside = new Set(col.bi);
    col.v.forEach((v, k) => {
      if (v === null) return;
      const tf = d.tRef + arr.tf[k], tl = d.tRef + arr.tl[k];
      if (before.has(k) && xs.length) {
        xs.push((xs[xs.length - 1] + tf) / 2);
        ys.push(null);
      }
      const vs = typeof v === "number" ? [v, v, v, v] : v;
      if (tl === tf && !inside.has(k)) {
        xs.push(tf, tf, tf, tf);
        ys.push(...vs);
        return;
      }
      const step = (tl - tf) / 3;
      xs.push(tf, tf + step);
      ys.push(vs[0], vs[1]);
      if (inside.has(k)) {
        xs.push(tf + 1.5 * step);
        ys.push(null);
      }
      xs.push(tf + 2 * step, tl);
      ys.push(vs[2], vs[3]);
    });
    return [xs, ys];
  }

  function timeline(d, parent, width) {
    const opts = options(width, 100, "log", "transparent",
      { splits: () => [0.5], values: () => ["log"], grid: { show: false }, ticks: { show: false } });
    opts.scales.y = { auto: false, range: [0, 1] };
    opts.series[1].value = () => "";
    const c = chart(parent, opts, [full.slice(), [0.5, 0.5]]);
    const log = d.log;
    const back = log.kinds.indexOf("time_backwards");
    const rejected = (counts) => counts.reduce((s, n, i) => s + (log.rejects[i] ? n : 0), 0);
    const early = rejected(log.before);
    if (early > 0) {
      addMark(c, "mark mark-rejected", { "data-mark": "rejected", "data-count": early },
        early + " rejected lines before the first time", full[0]);
    }
    for (const [t, counts] of log.marks) {
      const n = rejected(counts);
      const at = d.tRef + t;
      if (n > 0) {
        addMark(c, "mark mark-rejected", { "data-mark": "rejected", "data-count": n },
          n + " rejected lines near " + iso(at), at);
      }
      if (back >= 0 && counts[back] > 0) {
        addMark(c, "mark mark-backwards", { "data-mark": "backwards", "data-count": counts[back] },
          counts[back] + " times going backwards near " + iso(at), at);
      }
    }
  }

  // A column's values counted by flag, as the panel's title gives them.
  function flagCounts(col) {
    const n = col.qc.counts;
    return el("span", { class: "flag-counts", "data-qc": col.name },
      ...flagNames.map((f, i) => el("span", { class: "flag-" + f, "data-flag": f },
        f + " " + n[i])));
  }

  function panel(d, arr, col, parent, width, color) {
    const units = col.units ? " [" + col.units + "]" : "";
    const title = el("div", { class: "panel-title" }, col.name + units,
      el("small", {}, col.longName || ""));
    if (col.qc && col.qc.tested) title.append(flagCounts(col));
    const box = el("div", { class: "panel", "data-array": arr.name, "data-column": col.name },
      title);
    parent.append(box);
    const opts = options(width, 130, col.name, color, {});
    if (col.suspect || col.fail) opts.hooks.draw = [(u) => drawFlags(u, d, col)];
    const c = chart(box, opts, points(d, arr, col));
    box.setAttribute("data-suspect-marks", String((col.suspect || []).length));
    box.setAttribute("data-fail-marks", String((col.fail || []).length));
    for (const [from, to] of arr.gaps) {
      addMark(c, "gap-band", { "data-mark": "gap" }, "gap " + iso(d.tRef + from) + " to " +
        iso(d.tRef + to), d.tRef + from, d.tRef + to);
    }
    const mid = (k) => d.tRef + (arr.tf[k] + arr.tl[k]) / 2;
    const first = arr.sentinels.length ? value(arr.sentinels[0]) : "";
    const others = arr.sentinels.slice(1).map(value).join(", ");
    for (const [k, n] of col.miss) {
      addMark(c, "mark mark-missing", { "data-mark": "missing", "data-count": n },
        n + " missing (" + first + ") near " + iso(mid(k)), mid(k));
    }
    for (const [k, n] of col.over) {
      addMark(c, "mark mark-over", { "data-mark": "over", "data-count": n },
        n + " over range (" + others + ") near " + iso(mid(k)), mid(k));
    }
    return box;
  }

  // Per flagged column of an array, its values by flag: all tests together, then each.
  function flagTable(arr) {
    const flagged = arr.columns.filter((c) => c.qc);
    if (!flagged.length) return null;
    const t = el("table", { class: "summary flags", "data-array": arr.name },
      el("tr", {}, ...["column", "test", ...flagNames].map((h) => el("th", {}, h))));
    for (const col of flagged) {
      for (const [test, n] of [["all", col.qc.counts], ...col.qc.tests]) {
        t.append(el("tr", { "data-qc": col.name, "data-test": test },
          el("td", {}, test === "all" ? col.name : ""), el("td", {}, test),
          ...n.map((k) => el("td", { class: "n" }, String(k)))));
      }
    }
    return el("details", { class: "flags" },
      el("summary", {}, "quality flags of " + flagged.length + " columns"), t);
  }

  function arrayTitle(arr) {
    const what = arr.table
      ? "table " + arr.table + (arr.name !== arr.table ? " (" + arr.name + ")" : "")
      : "array " + arr.name + " (ID " + arr.id + ")";
    return what + ": " + arr.rows + " rows";
  }

  // The filter box: panels whose column name holds its text (in any case) stay, the others
  // and arrays left without any are hidden.
  function filterBox(sections) {
    const box = el("input", { type: "search", id: "filter", placeholder: "filter columns by name",
      "aria-label": "filter columns by name", autocomplete: "off", spellcheck: "false" });
    const status = el("span", { class: "filter-status", "aria-live": "polite" });
    const apply = () => {
      const q = box.value.trim().toLowerCase();
      let shown = 0, all = 0;
      for (const s of sections) {
        let here = 0;
        for (const p of s.panels) {
          const show = !q || p.getAttribute("data-column").toLowerCase().includes(q);
          p.hidden = !show;
          here += show ? 1 : 0;
        }
        s.el.hidden = q !== "" && here === 0;
        shown += here;
        all += s.panels.length;
      }
      status.textContent = q ? shown + " of " + all + " panels" : "";
      body.setAttribute("data-shown", String(shown));
    };
    box.addEventListener("input", apply);
    return { el: el("p", { class: "filter" }, box, status), apply };
  }

  function chartWidth() {
    return Math.max(240, Math.min(document.documentElement.clientWidth - 40, 2400));
  }

  function draw(d) {
    document.title = "flysplit quick look: " + d.stem;
    const flagged = d.arrays.some((a) => a.columns.some((c) => c.qc && c.qc.tested));
    body.append(el("h1", {}, "flysplit quick look: " + d.stem), ...summary(d), key(flagged));
    let panels = 0;
    if (!d.range) {
      body.append(el("p", {}, "No row has a time: there is nothing to draw."));
    } else {
      full = [d.tRef + d.range[0], d.tRef + d.range[1]];
      if (full[1] <= full[0]) full = [full[0] - 1, full[1] + 1];
      const width = chartWidth();
      const charts_box = el("div", { id: "charts" });
      const sections = [];
      const filter = filterBox(sections);
      body.append(filter.el, charts_box);
      timeline(d, charts_box, width);
      d.arrays.forEach((arr, i) => {
        if (arr.rows === arr.untimed) return;
        const section = el("section", { class: "array", "data-array": arr.name },
          el("h2", { "data-array": arr.name }, arrayTitle(arr)));
        charts_box.append(section);
        // Columns with nothing to draw are listed: texts, and columns of no value at all
        // (every cell empty; a sentinel is drawn as its mark).
        const blank = (c) => !c.text && c.v.every((v) => v === null) && !c.miss.length &&
          !c.over.length;
        for (const [what, which] of [["text", (c) => c.text], ["empty", blank]]) {
          const names = arr.columns.filter(which).map((c) => c.name);
          if (!names.length) continue;
          section.append(el("p", { class: "unplotted", "data-array": arr.name, "data-list": what },
            (what === "text" ? "text columns" : "columns without any value") + " (not drawn): " +
            names.join(", ")));
        }
        const table = flagTable(arr);
        if (table) section.append(table);
        const s = { el: section, panels: [] };
        for (const col of arr.columns) {
          if (col.text || blank(col)) continue;
          s.panels.push(panel(d, arr, col, section, width, palette[i % palette.length]));
          ++panels;
        }
        sections.push(s);
      });
      filter.apply();
      setAll(full[0], full[1]);
      // Panels follow the window's width.
      let pending = false;
      window.addEventListener("resize", () => {
        if (pending) return;
        pending = true;
        requestAnimationFrame(() => {
          pending = false;
          const w = chartWidth();
          for (const c of charts) {
            if (c.u.width !== w) c.u.setSize({ width: w, height: c.u.height });
          }
        });
      });
    }
    body.append(el("p", { class: "credit" }, "Drawn with uPlot (MIT licence, in this page's source)."));
    return panels;
  }

  // For tests and the console: each chart's time range, and a zoom as one chart's own.
  window.flysplitLook = {
    ranges: () => charts.map((c) => [c.u.scales.x.min, c.u.scales.x.max]),
    zoom: (i, min, max) => charts[i].u.setScale("x", { min, max }),
    plots: () => charts.map((c) => c.u),
  };

  try {
    const d = JSON.parse(document.getElementById("look-data").textContent);
    const panels = draw(d);
    // uPlot draws in a task of its own: place the marks and report once it has.
    setTimeout(() => {
      if (failed) return;
      charts.forEach(place);
      body.setAttribute("data-panels", String(panels));
      body.setAttribute("data-look", "ok");
    }, 0);
  } catch (err) {
    fail(err);
  }
})();
