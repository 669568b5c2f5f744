// The page editor's half of the engine bridge. It runs in its own script world,
// so the page's scripts see neither these functions nor the channel.
(function () {
  'use strict';
  if (window.top !== window || typeof qt === 'undefined' || !qt.webChannelTransport ||
      typeof QWebChannel === 'undefined')
    return;
  // The view numbers every load it starts; each message says which load sent it,
  // so the view can drop what a page it has already left still sends.
  const LOAD = Number(new URLSearchParams(location.search).get('load')) || 0;
  if (!LOAD)
    return;

  const INLINE = new Set(['B', 'STRONG', 'FONT', 'U', 'Q', 'I', 'EM', 'CITE', 'DFN', 'SMALL', 'BIG',
    'BLINK', 'SAMP', 'SPAN', 'VAR', 'TT', 'SUP', 'SUB', 'STRIKE']);
  const FIXED_MARKS = /bfid="(FX|PH|UI|TL)"|BFLD_/i;
  const HANDLE_SIZE = 7;

  let bridge = null;
  let editing = false;     // design mode on
  let revision = 0;        // bumped by every edit the engine makes
  let control = [];        // the control selection: images or tables
  let overlay = null;      // host of the resize handles, never part of the page
  let handles = null;
  let lastStates = '';
  let resizing = null;

  // ----- element paths: tag index among element children, from the document element
  function elementChildren(el) {
    return Array.prototype.filter.call(el.children, (c) => c !== overlay);
  }
  function pathOf(el) {
    const path = [];
    while (el && el !== document.documentElement) {
      const parent = el.parentElement;
      if (!parent)
        return null;
      path.unshift(elementChildren(parent).indexOf(el));
      el = parent;
    }
    return el ? path : null;
  }
  function elementAt(path) {
    let el = document.documentElement;
    for (const i of path || []) {
      el = elementChildren(el)[i];
      if (!el)
        return null;
    }
    return el;
  }

  function role(el) {
    return (el && el.getAttribute && el.getAttribute('bfid')) || '';
  }
  function isSlot(el) {
    return !!el && el.tagName === 'IMG' && /UI|PH/.test(role(el));
  }

  // ----- the page's HTML without our own additions
  function pageHtml() {
    const copy = document.documentElement.cloneNode(true);
    const own = copy.querySelector('bf-handles');
    if (own)
      own.remove();
    const type = document.doctype ? new XMLSerializer().serializeToString(document.doctype) + '\n' : '';
    return type + copy.outerHTML;
  }

  function childIndex(node) {
    return Array.prototype.indexOf.call(node.parentNode.childNodes, node);
  }
  // Where a text node lies in the page as parsed from its text, where neighbouring
  // text nodes are one and empty ones are none: its child index there and the
  // offset of its first character in that joined text.
  function parsedTextPlace(node) {
    let index = 0, offset = 0, inText = false;
    for (const child of node.parentNode.childNodes) {
      const isText = child.nodeType === Node.TEXT_NODE;
      if (child === node)
        return { index: inText ? index - 1 : index, offset: inText ? offset : 0 };
      if (isText && child.data.length === 0)
        continue;
      if (isText && inText) {
        offset += child.data.length;
        continue;
      }
      inText = isText;
      offset = isText ? child.data.length : 0;
      ++index;
    }
    return { index: index, offset: 0 };
  }
  // The element a position lies in and the child index before which typing would
  // go; inside text also the text's child index and the caret's offset in it
  // (in UTF-16 units).
  function place(node, offset) {
    if (node.nodeType === Node.ELEMENT_NODE)
      return { parent: pathOf(node), index: offset };
    const text = parsedTextPlace(node);
    const at = text.offset + offset;
    return { parent: pathOf(node.parentElement), index: text.index + (at > 0 ? 1 : 0),
      textIndex: text.index, textOffset: at };
  }

  function selectionInfo() {
    if (control.length)
      return { kind: 'control', controls: control.map((el) => ({
        path: pathOf(el), tag: el.tagName.toLowerCase(), role: role(el), src: el.src || '' })) };
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0)
      return { kind: 'none' };
    const range = sel.getRangeAt(0);
    const start = place(range.startContainer, range.startOffset);
    if (range.collapsed)
      return { kind: 'caret', parent: start.parent, index: start.index, textIndex: start.textIndex,
        textOffset: start.textOffset };
    let common = range.commonAncestorContainer;
    if (common.nodeType !== Node.ELEMENT_NODE)
      common = common.parentElement;
    return { kind: 'text', parent: pathOf(common), index: start.index, html: rangeHtml(range) };
  }

  function rangeHtml(range) {
    const box = document.createElement('div');
    box.appendChild(range.cloneContents());
    return box.innerHTML;
  }

  function snapshot() {
    return {
      html: pageHtml(),
      revision: revision,
      scrollX: window.scrollX,
      scrollY: window.scrollY,
      selection: selectionInfo(),
      location: location.href
    };
  }

  // ----- every edit sends the page's text; the view parses it when it needs it
  // (timers do not run in a page whose own scripts are off, so any pause is the view's)
  function edited() {
    ++revision;
    bridge.edited(LOAD, snapshot());
  }

  // ----- the control selection with its resize handles
  function ensureOverlay() {
    if (overlay && overlay.isConnected)
      return;
    overlay = document.createElement('bf-handles');
    overlay.setAttribute('contenteditable', 'false');
    overlay.style.cssText = 'position:absolute;left:0;top:0;width:0;height:0;z-index:2147483647;';
    const root = overlay.attachShadow({ mode: 'closed' });
    const style = document.createElement('style');
    style.textContent =
      '.frame{position:absolute;border:1px dashed #444;pointer-events:none;box-sizing:border-box}' +
      '.h{position:absolute;width:' + HANDLE_SIZE + 'px;height:' + HANDLE_SIZE + 'px;background:#fff;' +
      'border:1px solid #000;box-sizing:border-box}';
    root.appendChild(style);
    handles = document.createElement('div');
    root.appendChild(handles);
    document.documentElement.appendChild(overlay);
  }

  const CORNERS = [['nw', 0, 0], ['n', 0.5, 0], ['ne', 1, 0], ['e', 1, 0.5],
    ['se', 1, 1], ['s', 0.5, 1], ['sw', 0, 1], ['w', 0, 0.5]];

  function drawHandles() {
    if (!handles)
      return;
    handles.textContent = '';
    for (const el of control) {
      const r = el.getBoundingClientRect();
      const left = r.left + window.scrollX, top = r.top + window.scrollY;
      const frame = document.createElement('div');
      frame.className = 'frame';
      frame.style.cssText = `left:${left}px;top:${top}px;width:${r.width}px;height:${r.height}px`;
      handles.appendChild(frame);
      for (const [name, fx, fy] of CORNERS) {
        const h = document.createElement('div');
        h.className = 'h';
        h.style.left = (left + fx * r.width - HANDLE_SIZE / 2) + 'px';
        h.style.top = (top + fy * r.height - HANDLE_SIZE / 2) + 'px';
        h.style.cursor = name + '-resize';
        h.addEventListener('mousedown', (e) => startResize(e, el, name));
        handles.appendChild(h);
      }
    }
  }

  function selectControl(el) {
    control = el ? [el] : [];
    if (el) {
      ensureOverlay();
      const sel = document.getSelection();
      if (sel)
        sel.removeAllRanges();
    }
    drawHandles();
    reportStates();
  }

  function setSize(el, width, height) {
    width = Math.max(1, Math.round(width));
    height = Math.max(1, Math.round(height));
    if (el.tagName === 'IMG') {
      el.setAttribute('width', String(width));
      el.setAttribute('height', String(height));
      // A placed picture's size is in its style as well, which counts over the attributes.
      if (el.style.width || el.style.height) {
        el.style.width = width + 'px';
        el.style.height = height + 'px';
      }
    } else {
      el.style.width = width + 'px';
      el.style.height = height + 'px';
    }
  }

  function startResize(e, el, corner) {
    e.preventDefault();
    e.stopPropagation();
    const r = el.getBoundingClientRect();
    resizing = { el, corner, x: e.clientX, y: e.clientY, w: r.width, h: r.height, moved: false };
  }

  function moveResize(e) {
    const s = resizing;
    const dx = e.clientX - s.x, dy = e.clientY - s.y;
    let w = s.w, h = s.h;
    if (s.corner.includes('e')) w += dx;
    if (s.corner.includes('w')) w -= dx;
    if (s.corner.includes('s')) h += dy;
    if (s.corner.startsWith('n')) h -= dy;
    // A picture keeps its proportions: its copy is always made from the photo at one scale.
    if (s.el.tagName === 'IMG' && s.w > 0 && s.h > 0) {
      const across = s.corner === 'n' || s.corner === 's' ? h / s.h
        : s.corner === 'e' || s.corner === 'w' ? w / s.w : Math.max(w / s.w, h / s.h);
      w = s.w * across;
      h = s.h * across;
    }
    setSize(s.el, w, h);
    s.moved = true;
    drawHandles();
  }

  function endResize() {
    const s = resizing;
    resizing = null;
    if (!s.moved)
      return;
    edited();
    const r = s.el.getBoundingClientRect();
    bridge.elementEvent(LOAD, 'resizeend', { path: pathOf(s.el), width: Math.round(r.width), height: Math.round(r.height) });
  }

  function controlTarget(target) {
    if (!(target instanceof Element))
      return null;
    if (target.tagName === 'IMG')
      return target;
    if (['TABLE', 'TBODY', 'THEAD', 'TFOOT', 'TR'].includes(target.tagName))
      return target.closest('table');
    return null;
  }

  // ----- the key guard: protects the page's fixed structure from the editor's deleting
  // Moves from a caret over the content towards the deletion, stepping over the
  // inline formatting elements whole; text stops the search with no element.
  function adjacentElement(node, offset, forward) {
    for (let guard = 0; guard < 100000; ++guard) {
      if (node.nodeType === Node.TEXT_NODE) {
        if (forward ? offset < node.data.length : offset > 0)
          return null;
        offset = childIndex(node) + (forward ? 1 : 0);
        node = node.parentNode;
        continue;
      }
      const kids = node.childNodes;
      const next = forward ? kids[offset] : kids[offset - 1];
      if (!next) {
        if (node === document.body || node === document.documentElement || !node.parentNode)
          return null;
        if (!INLINE.has(node.tagName))
          return node;
        offset = childIndex(node) + (forward ? 1 : 0);
        node = node.parentNode;
        continue;
      }
      if (next.nodeType === Node.TEXT_NODE) {
        if (/\S|\u00a0/.test(next.data))
          return null;
        offset += forward ? 1 : -1;
        continue;
      }
      if (next.nodeType !== Node.ELEMENT_NODE || next === overlay || INLINE.has(next.tagName)) {
        offset += forward ? 1 : -1;
        continue;
      }
      return next;
    }
    return null;
  }

  function tableRule(table, resume) {
    const img = Array.prototype.find.call(table.getElementsByTagName('img'), isSlot);
    if (!img)
      return false;
    const sel = document.getSelection();
    const saved = sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null;
    pendingResume = { resume, table, range: saved };
    bridge.guard(LOAD, { kind: 'table', table: pathOf(table), image: pathOf(img), fixed: /FX/.test(role(table)) });
    return true;
  }

  let pendingResume = null;

  function deleteElement(el) {
    const range = document.createRange();
    range.selectNode(el);
    const sel = document.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    document.execCommand('delete');
  }

  function resume() {
    const p = pendingResume;
    pendingResume = null;
    if (!p || !p.table.isConnected)
      return;
    if (p.resume === 'remove' || !p.range) {
      deleteElement(p.table);
    } else {
      const sel = document.getSelection();
      sel.removeAllRanges();
      sel.addRange(p.range);
      document.execCommand(p.resume);
    }
  }

  // Select All (or any range made by the engine) after a picture was chosen: the
  // range is the selection now, not the picture.
  function dropControlForRange() {
    if (!control.length)
      return;
    const sel = document.getSelection();
    if (sel && sel.rangeCount && !sel.getRangeAt(0).collapsed)
      selectControl(null);
  }

  function onKeyDown(e) {
    if (!editing || resizing)
      return;
    dropControlForRange();
    // Undo and redo go to the program, which undoes the engine's typing and its own operations in turn.
    const key = e.key.toLowerCase();
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (key === 'z' || key === 'y')) {
      e.preventDefault();
      bridge.guard(LOAD, { kind: key === 'y' || e.shiftKey ? 'redo' : 'undo' });
      return;
    }
    if (e.altKey || e.ctrlKey || e.metaKey)
      return;
    // A key typed with Shift that would put text in place of the selection is
    // guarded like any other; Shift with the arrows and the like only moves.
    if (e.shiftKey) {
      if (!control.length && typesText(e))
        guardSelectionEdit(e);
      return;
    }
    const isDelete = e.key === 'Delete', isBackspace = e.key === 'Backspace';
    if (control.length) {
      if (!isDelete)
        return;
      e.preventDefault();
      for (const el of control) {
        if (el.tagName === 'TABLE') {
          if (!tableRule(el, 'remove')) {
            selectControl(null);
            deleteElement(el);
          }
          return;
        }
        if (isSlot(el)) {
          bridge.guard(LOAD, { kind: 'remove', image: pathOf(el) });
          return;
        }
      }
      const items = control.slice();
      selectControl(null);
      for (const el of items)
        deleteElement(el);
      return;
    }
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0)
      return;
    const range = sel.getRangeAt(0);
    if (range.collapsed) {
      if (!isDelete && !isBackspace)
        return;
      const el = adjacentElement(range.startContainer, range.startOffset, isDelete);
      if (!el)
        return;
      if (el.tagName === 'TABLE') {
        if (tableRule(el, isDelete ? 'forwardDelete' : 'delete'))
          e.preventDefault();
      } else if (isSlot(el)) {
        e.preventDefault();
        bridge.guard(LOAD, { kind: 'image', image: pathOf(el) });
      } else if (el.tagName === 'A' && /TL/.test(role(el))) {
        e.preventDefault();
      }
      return;
    }
    if (typesText(e))
      keepInStartBlock(sel);
    guardSelectionEdit(e);
  }

  function typesText(e) {
    return e.key.length === 1 || e.key === 'Enter' || e.key === 'Tab' || e.key === 'Backspace' ||
      e.key === 'Delete';
  }

  // Refuses `e` when the text selection holds fixed elements; true when it did.
  function guardSelectionEdit(e) {
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.getRangeAt(0).collapsed || !FIXED_MARKS.test(rangeHtml(sel.getRangeAt(0))))
      return false;
    e.preventDefault();
    bridge.guard(LOAD, { kind: 'fixed' });
    return true;
  }

  function blockOf(node) {
    let el = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    while (el && el !== document.body && INLINE.has(el.tagName))
      el = el.parentElement;
    return el;
  }

  // A selection that runs from one block to the very start of the next (a triple
  // click takes a paragraph that way) ends at the end of its first block, so text
  // typed over it replaces that block's text and does not pull the next block in.
  function keepInStartBlock(sel) {
    const range = sel.getRangeAt(0);
    const block = blockOf(range.startContainer);
    if (!block || block === document.body || block.contains(range.endContainer))
      return;
    const beyond = document.createRange();
    beyond.setStartAfter(block);
    if (beyond.comparePoint(range.endContainer, range.endOffset) < 0)
      return;
    beyond.setEnd(range.endContainer, range.endOffset);
    const rest = beyond.cloneContents();
    if (rest.textContent.trim() !== '' || rest.querySelector('img,table,hr,input,select,textarea,iframe'))
      return;
    const kept = range.cloneRange();
    kept.setEnd(block, block.childNodes.length);
    sel.removeAllRanges();
    sel.addRange(kept);
  }

  // Whatever else would replace or delete the selection (paste, cut, drop, the
  // input method, the engine's own commands) meets the same guard as the keys.
  function onBeforeInput(e) {
    dropControlForRange();
    if (!editing || control.length)
      return;
    if (e.inputType.startsWith('insert')) {
      const sel = document.getSelection();
      if (sel && sel.rangeCount && !sel.getRangeAt(0).collapsed)
        keepInStartBlock(sel);
    }
    guardSelectionEdit(e);
  }

  // Pictures reach the page only through the program, as copies in its picture
  // folder: a pasted picture or file is handed to it, and pasted or dropped markup
  // keeps its text but none of its pictures (they would point elsewhere or be
  // embedded in the page).
  function carriesPicture(data) {
    const items = Array.prototype.slice.call(data.items || []);
    if (items.some((i) => i.kind === 'file' && /^image\//.test(i.type)))
      return true;
    return /^file:/im.test(data.getData('text/uri-list') || '');
  }
  function withoutPictures(html) {
    const box = document.createElement('div');
    box.innerHTML = html;
    for (const el of Array.prototype.slice.call(box.querySelectorAll('img,picture,svg,object,embed,iframe,video,audio')))
      el.remove();
    for (const el of Array.prototype.slice.call(box.querySelectorAll('*')))
      el.removeAttribute('background');
    return box.innerHTML;
  }
  function selectedSlot() {
    return control.length && isSlot(control[0]) ? pathOf(control[0]) : null;
  }
  function onPaste(e) {
    if (!editing || !e.clipboardData)
      return;
    const data = e.clipboardData;
    const html = data.getData('text/html');
    const text = html ? new DOMParser().parseFromString(html, 'text/html').body.textContent.trim() : data.getData('text/plain').trim();
    if (carriesPicture(data) && !text) {
      e.preventDefault();
      bridge.guard(LOAD, { kind: 'pastePicture', image: selectedSlot() });
      return;
    }
    if (html && /<(img|picture|svg|object|embed|iframe|video|audio)\b|background\s*=/i.test(html)) {
      e.preventDefault();
      if (!guardSelectionEdit(e))
        document.execCommand('insertHTML', false, withoutPictures(html));
    }
  }
  function onDrop(e) {
    if (!editing || !e.dataTransfer)
      return;
    // Files are the program's to place; it takes them before the engine sees them.
    if (e.dataTransfer.files && e.dataTransfer.files.length) {
      e.preventDefault();
      return;
    }
    const html = e.dataTransfer.getData('text/html');
    if (html && /<(img|picture|svg|object|embed|iframe|video|audio)\b|background\s*=/i.test(html)) {
      e.preventDefault();
      const at = document.caretRangeFromPoint(e.clientX, e.clientY);
      if (!at)
        return;
      const sel = document.getSelection();
      sel.removeAllRanges();
      sel.addRange(at);
      document.execCommand('insertHTML', false, withoutPictures(html));
    }
  }

  // Composition cannot be cancelled once it runs: over fixed elements it starts
  // at the selection's end instead of replacing the selection.
  function onCompositionStart(e) {
    dropControlForRange();
    if (!editing || control.length)
      return;
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.getRangeAt(0).collapsed || !FIXED_MARKS.test(rangeHtml(sel.getRangeAt(0))))
      return;
    sel.collapseToEnd();
    bridge.guard(LOAD, { kind: 'fixed' });
  }

  // ----- command states for the menus and bars
  const STATE_COMMANDS = ['bold', 'italic', 'underline', 'justifyLeft', 'justifyCenter', 'justifyRight',
    'insertOrderedList', 'insertUnorderedList', 'indent', 'outdent', 'undo', 'redo', 'delete', 'selectAll',
    'cut', 'copy', 'paste', 'insertImage', 'createLink', 'foreColor', 'fontName', 'fontSize', 'formatBlock',
    'forwardDelete'];

  // The block formats offered by name, with the tag each one makes.
  const BLOCK_FORMATS = [['Normal', 'p'], ['Formatted', 'pre'], ['Address', 'address'], ['Heading 1', 'h1'],
    ['Heading 2', 'h2'], ['Heading 3', 'h3'], ['Heading 4', 'h4'], ['Heading 5', 'h5'], ['Heading 6', 'h6'],
    ['Numbered List', 'ol'], ['Bulleted List', 'ul'], ['Definition Term', 'dt'], ['Definition', 'dd']];
  // Pixel sizes of the HTML font sizes 1 to 7 at the engine's default text size.
  const LEGACY_SIZES = [10, 13, 16, 18, 24, 32, 48];

  function blockFormatName() {
    const tag = String(document.queryCommandValue('formatBlock') || '').toLowerCase();
    const found = BLOCK_FORMATS.find((f) => f[1] === tag);
    return found ? found[0] : '';
  }

  // The family names of a computed font-family value, unquoted, in order.
  function familyNames(value) {
    const names = [];
    for (const m of value.matchAll(/\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^,]+))/g)) {
      const name = (m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3]).replace(/\\(.)/g, '$1').trim();
      if (name)
        names.push(name);
    }
    return names;
  }

  // The computed family lists and HTML sizes of the text at the caret or under
  // the selection, each list once; size 0 is a size no HTML size gives, and
  // 'mixed' means the selected text does not share one size.
  function fontState() {
    const sel = document.getSelection();
    const state = { families: [], size: 0, sizeMixed: false };
    if (!sel || !sel.rangeCount || control.length)
      return state;
    const range = sel.getRangeAt(0);
    const elements = [];
    if (range.collapsed) {
      const node = range.startContainer;
      elements.push(node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement);
    } else {
      const root = range.commonAncestorContainer;
      const walker = document.createTreeWalker(root.nodeType === Node.ELEMENT_NODE ? root : root.parentNode,
        NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode())
        if (range.intersectsNode(n) && n.nodeValue.trim())
          elements.push(n.parentElement);
      if (!elements.length)
        elements.push(root.nodeType === Node.ELEMENT_NODE ? root : root.parentElement);
    }
    const faces = new Map(), sizes = new Set();
    for (const el of elements) {
      if (!el)
        continue;
      const style = getComputedStyle(el);
      faces.set(style.fontFamily, familyNames(style.fontFamily));
      sizes.add(LEGACY_SIZES.indexOf(Math.round(parseFloat(style.fontSize))) + 1);
    }
    state.families = Array.from(faces.values());
    state.sizeMixed = sizes.size > 1;
    if (sizes.size === 1)
      state.size = sizes.values().next().value;
    return state;
  }

  function commandStates() {
    const states = {};
    for (const name of STATE_COMMANDS) {
      let enabled = false, latched = false;
      try {
        enabled = document.queryCommandEnabled(name);
        latched = document.queryCommandState(name);
      } catch (err) {
        enabled = false;
      }
      states[name] = { enabled: editing && enabled, latched: editing && latched };
    }
    states.selection = selectionInfo();
    states.font = fontState();
    states.blockFormat = editing ? blockFormatName() : '';
    states.scrollX = window.scrollX;
    states.scrollY = window.scrollY;
    return states;
  }

  function reportStates() {
    if (!bridge || resizing)
      return;
    const states = commandStates();
    const text = JSON.stringify(states);
    if (text !== lastStates) {
      lastStates = text;
      bridge.commandStates(LOAD, states);
    }
  }

  // ----- requests from the view
  function setDesignMode(on) {
    editing = on;
    document.designMode = on ? 'on' : 'off';
    if (!on)
      selectControl(null);
    reportStates();
  }

  function restore(state) {
    window.scrollTo(state.scrollX || 0, state.scrollY || 0);
    const sel = state.selection || {};
    if (sel.kind === 'control') {
      // The element at the old place, if it is still the one that was selected: an
      // operation may have moved things (thumbnails wrap each picture in a link).
      const first = (sel.controls || [])[0];
      let el = first ? elementAt(first.path) : null;
      if (el && (el.tagName.toLowerCase() !== first.tag ||
                 (el.tagName === 'IMG' && picture(el.getAttribute('src')) !== picture(first.src))))
        el = null;
      // A picture that moved is found by its name.
      if (!el && first && first.tag === 'img')
        el = Array.prototype.find.call(document.images, (i) => isSlot(i) && picture(i.getAttribute('src')) === picture(first.src)) || null;
      if (el)
        selectControl(el);
    } else if (sel.kind === 'caret' || sel.kind === 'text') {
      const parent = elementAt(sel.parent);
      if (parent && sel.index <= parent.childNodes.length) {
        const range = document.createRange();
        range.setStart(parent, sel.index);
        range.collapse(true);
        const s = document.getSelection();
        s.removeAllRanges();
        s.addRange(range);
      }
    }
  }

  // A picture's file name, lower case, without the thumbnail prefix.
  function picture(address) {
    return decodeURIComponent(String(address || '').split('/').pop()).replace(/^bfth_/i, '').toLowerCase();
  }

  // The picture by its address, else by its name whether or not it is a thumbnail now.
  function findImage(address) {
    const name = String(address || '').toLowerCase();
    const images = Array.prototype.slice.call(document.images);
    return images.find((i) => {
      const src = decodeURIComponent(i.getAttribute('src') || '').toLowerCase();
      return src === name || src.endsWith('/' + name);
    }) || images.find((i) => picture(i.getAttribute('src')) === picture(name));
  }

  function showImage(args) {
    if (!args.name) {
      selectControl(null);
      return;
    }
    const img = findImage(args.name);
    if (!img)
      return;
    if (args.scroll)
      img.scrollIntoView({ block: 'nearest' });
    if (args.select)
      selectControl(img);
  }

  // Where the named picture (args.image), else the selection, shows in the window, in the
  // window's pixels, or null; the page scrolls it into sight first. When it lies under
  // args.clear (a dialog's rectangle in the same pixels), the page then scrolls it into the
  // part of the window above or below that rectangle, the one reached with less scrolling,
  // as far as the page scrolls.
  function locate(args) {
    const rectOf = () => {
      let r = null;
      if (args.image) {
        const img = findImage(args.image);
        r = img ? img.getBoundingClientRect() : null;
      } else if (control.length) {
        r = control[0].getBoundingClientRect();
      } else {
        const sel = document.getSelection();
        r = sel && sel.rangeCount ? sel.getRangeAt(0).getBoundingClientRect() : null;
      }
      return r && (r.width || r.height) ? r : null;
    };
    let r = rectOf();
    const margin = 8;
    // Out of sight or at an edge, where nothing beside it has room: to the middle.
    if (r && (r.top < margin || r.bottom > window.innerHeight - margin)) {
      const by = r.height > window.innerHeight - 2 * margin ? r.top - margin : r.top - (window.innerHeight - r.height) / 2;
      window.scrollTo({ left: window.scrollX, top: window.scrollY + by, behavior: 'instant' });
      r = rectOf();
    }
    const c = args.clear;
    if (r && c && r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom) {
      const bands = [[0, c.top], [c.bottom, window.innerHeight]].filter(([top, bottom]) => bottom - top >= r.height + 2 * margin);
      const moves = bands.map(([top, bottom]) => r.top - (top + (bottom - top - r.height) / 2));
      if (moves.length) {
        const by = moves.reduce((a, b) => (Math.abs(b) < Math.abs(a) ? b : a));
        window.scrollTo({ left: window.scrollX, top: window.scrollY + by, behavior: 'instant' });
        r = rectOf();
      }
    }
    return r ? { left: r.left, top: r.top, width: r.width, height: r.height } : null;
  }

  function measure() {
    const sizes = [];
    for (const el of document.querySelectorAll('table, td, th')) {
      const r = el.getBoundingClientRect();
      sizes.push({ path: pathOf(el), width: Math.round(r.width), height: Math.round(r.height) });
    }
    return sizes;
  }

  function exec(args) {
    const ok = document.execCommand(args.command, false, args.value === undefined ? null : args.value);
    if (ok && args.command !== 'copy' && args.command !== 'selectAll')
      edited();
    reportStates();
    return ok;
  }

  const HANDLERS = {
    snapshot: () => snapshot(),
    setDesignMode: (a) => { setDesignMode(!!a.on); return true; },
    restore: (a) => { restore(a); return true; },
    showImage: (a) => { showImage(a); return true; },
    measure: () => measure(),
    locate: (a) => locate(a),
    exec: (a) => exec(a),
    resume: () => { resume(); return true; },
    cancelResume: () => { pendingResume = null; return true; },
    states: () => commandStates(),
    blockFormats: () => BLOCK_FORMATS.map((f) => f[0]),
    // The page's new title, as its save set it.
    setTitle: (a) => { document.title = String(a.title || ''); return true; },
    // The selection's ends as text places (parent element, child index, offset), or null.
    textRange: () => {
      const sel = document.getSelection();
      if (control.length || !sel || !sel.rangeCount || sel.getRangeAt(0).collapsed)
        return null;
      const range = sel.getRangeAt(0);
      const place = (node, offset) => {
        if (node.nodeType !== Node.TEXT_NODE || !node.parentElement)
          return null;
        return { parent: pathOf(node.parentElement), index: Array.prototype.indexOf.call(node.parentNode.childNodes, node),
          offset: offset };
      };
      const start = place(range.startContainer, range.startOffset);
      const end = place(range.endContainer, range.endOffset);
      return start && end ? { start: start, end: end } : null;
    },
    selectText: (a) => {
      const textAt = (p) => {
        const el = elementAt(p.parent);
        const node = el && el.childNodes[p.index];
        return node && node.nodeType === Node.TEXT_NODE && p.offset <= node.length ? node : null;
      };
      const start = textAt(a.start), end = textAt(a.end);
      if (!start || !end)
        return false;
      selectControl(null);
      const range = document.createRange();
      range.setStart(start, a.start.offset);
      range.setEnd(end, Math.min(end.length, a.end.offset));
      const s = document.getSelection();
      s.removeAllRanges();
      s.addRange(range);
      start.parentElement.scrollIntoView({ block: 'nearest' });
      return true;
    },
    setBlockFormat: (a) => {
      const found = BLOCK_FORMATS.find((f) => f[0].toLowerCase() === String(a.name).toLowerCase());
      return found ? exec({ command: 'formatBlock', value: found[1] }) : false;
    },
    elementAt: (a) => { const el = elementAt(a.path); return el ? el.tagName.toLowerCase() : ''; },
    clickPoint: (a) => {
      const el = elementAt(a.path);
      if (!el)
        return null;
      el.scrollIntoView({ block: 'center' });
      const r = el.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),
        left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) };
    },
    setCaret: (a) => {
      selectControl(null);
      const el = elementAt(a.path);
      if (!el || a.index > el.childNodes.length)
        return false;
      const range = document.createRange();
      const target = a.text !== undefined ? el.childNodes[a.index] : el;
      if (a.text !== undefined) {
        range.setStart(target, a.text);
        if (a.textEnd !== undefined)
          range.setEnd(target, a.textEnd);
        else
          range.collapse(true);
      } else {
        range.setStart(el, a.index);
        if (a.endIndex !== undefined)
          range.setEnd(el, a.endIndex);
        else
          range.collapse(true);
      }
      const s = document.getSelection();
      s.removeAllRanges();
      s.addRange(range);
      reportStates();
      return true;
    },
    // The picture slot at a point of the view, if any.
    slotAt: (a) => {
      const el = document.elementFromPoint(a.x, a.y);
      return isSlot(el) ? { path: pathOf(el), role: role(el), src: el.getAttribute('src') || '' } : null;
    },
    selectElement: (a) => { const el = elementAt(a.path); selectControl(el); return !!el; }
  };

  // ----- requests, in the order of the user's input
  // Requests come over the channel, the user's keys and clicks through the engine's
  // input queue, and the two may overtake each other. So the view sends a barrier
  // (a key no keyboard has) through the input queue after any input, and a request
  // made after it waits here until the barrier, and with it all earlier input, has
  // been handled.
  let barriersSeen = 0;
  const waiting = [];

  function isBarrier(e) {
    return e.isTrusted && e.key === 'F24' && e.ctrlKey && e.altKey && e.shiftKey;
  }

  function runRequest(request) {
    const handler = HANDLERS[request.name];
    let result = null;
    try {
      result = handler ? handler(request.args || {}) : null;
    } catch (err) {
      console.error('editor request ' + request.name + ': ' + err);
    }
    bridge.reply(LOAD, request.id, result === undefined ? null : result);
  }

  function runWaiting() {
    while (waiting.length && waiting[0].barrier <= barriersSeen)
      runRequest(waiting.shift());
  }

  function onRequest(load, id, name, args, barrier) {
    if (load !== LOAD)
      return;
    waiting.push({ id, name, args, barrier });
    runWaiting();
  }

  function install() {
    // Registered first, so no other listener sees a barrier.
    window.addEventListener('keydown', (e) => {
      if (!isBarrier(e))
        return;
      e.preventDefault();
      e.stopImmediatePropagation();
      ++barriersSeen;
      runWaiting();
    }, true);
    window.addEventListener('keyup', (e) => {
      if (isBarrier(e)) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    }, true);
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('beforeinput', onBeforeInput, true);
    document.addEventListener('compositionstart', onCompositionStart, true);
    document.addEventListener('paste', onPaste, true);
    document.addEventListener('drop', onDrop, true);
    // Text deleted either way changes the page's weight.
    document.addEventListener('keyup', (e) => {
      if (editing && (e.key === 'Delete' || e.key === 'Backspace'))
        bridge.deleteKeyReleased(LOAD);
    }, true);
    document.addEventListener('input', () => { if (editing) edited(); }, true);
    document.addEventListener('contextmenu', (e) => e.preventDefault(), true);
    document.addEventListener('submit', (e) => e.preventDefault(), true);
    document.addEventListener('click', (e) => {
      if (e.target instanceof Element && e.target.closest('a'))
        e.preventDefault();
    }, true);
    document.addEventListener('mousedown', (e) => {
      if (!editing || e.button !== 0 || e.target === overlay)
        return;
      selectControl(controlTarget(e.target));
    }, true);
    document.addEventListener('mouseup', () => {
      if (resizing)
        endResize();
      else if (control.length)
        selectControl(control[0]);
    }, true);
    document.addEventListener('mousemove', (e) => { if (resizing) moveResize(e); }, true);
    // A double click on text selects a word, as the engine does; only pictures and placeholders open a dialog.
    document.addEventListener('dblclick', (e) => {
      if (editing && isSlot(e.target))
        bridge.elementEvent(LOAD, 'dblclick', { path: pathOf(e.target) });
    }, true);
    document.addEventListener('dragstart', (e) => {
      if (editing && e.target instanceof Element)
        bridge.elementEvent(LOAD, 'dragstart', { path: pathOf(e.target) });
    }, true);
    document.addEventListener('selectionchange', () => {
      if (resizing)
        return;
      dropControlForRange();
      reportStates();
    });
    window.addEventListener('resize', drawHandles);
    // A picture that arrives after the selection was drawn moves what follows it.
    document.addEventListener('load', drawHandles, true);
    // The view restores the scroll position after every reload, so it hears where the user
    // scrolled to (at once: timers do not run where the page's scripts are off).
    window.addEventListener('scroll', reportStates, { passive: true });
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.request.connect(onRequest);
    install();
    bridge.ready(LOAD, snapshot());
    // The engine's own word that this document has been painted with content (its
    // first contentful paint, timed when the frame was shown), for whoever waits to see it.
    new PerformanceObserver((list, observer) => {
      if (list.getEntriesByName('first-contentful-paint').length > 0) {
        observer.disconnect();
        bridge.painted(LOAD);
      }
    }).observe({ type: 'paint', buffered: true });
  });
})();
