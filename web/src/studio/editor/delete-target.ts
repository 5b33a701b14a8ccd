// What one Delete or Backspace press removes.

export type DeleteTarget = { kind: 'element'; id: string } | { kind: 'item'; id: string } | null;

/** Canvas selections that are not elements and cannot be deleted by key. */
const CANVAS_FIXTURES = new Set(['sub_orig', 'sub_trans', 'scene_video', 'scene_image']);

export function isTypingTarget(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if ((el as HTMLElement).isContentEditable) return true;
  return !!el.closest('[role="dialog"]');
}

/**
 * The one thing the user picked: the canvas element first, else the timeline
 * item the user selected. The timeline's highlight of the active scene is not
 * a pick, so a press never takes a scene along with an element.
 */
export function deleteTarget(opts: { focus: Element | null; elementId?: string | null; pickedItemId?: string | null }): DeleteTarget {
  if (isTypingTarget(opts.focus)) return null;
  if (opts.elementId && !CANVAS_FIXTURES.has(opts.elementId)) return { kind: 'element', id: opts.elementId };
  if (opts.pickedItemId) return { kind: 'item', id: opts.pickedItemId };
  return null;
}
