// The timeline footer's height against the editor's height and its lanes.
import { describe, expect, it } from 'vitest';
import { fittedTimelineHeight } from '@/studio/timeline/StudioTimelineFooter';

describe('fittedTimelineHeight', () => {
  it.each([
    ['a stored height that would hide lanes grows to show them', 280, 5, 836, 91 + 5 * 44],
    ['a taller stored height stays while the stage keeps its room', 420, 5, 836, 420],
    ['a taller one stops where the stage would lose its room', 600, 5, 836, 836 - 380],
    ['a short editor gives every lane, at the narrow rows, before the stage', 280, 5, 616, 91 + 5 * 36],
    ['seven lanes in a short editor', 280, 7, 616, 91 + 7 * 36],
  ])('%s', (_, wanted, lanes, room, expected) => {
    expect(fittedTimelineHeight(wanted, lanes, room, 380)).toBe(expected);
  });
});
