// Benchmark (not part of `make test`): the dialogue parser, which runs on
// every keystroke of the pasted-script field, on 1,000, 10,000 and 100,000
// characters: a script of labelled turns, and one line with no separator
// (the shape that would show a label match that is not linear).
//   npm run bench:dialogue
import { expect, it } from 'vitest';
import { parseDialogueScript } from '@/ai-video/dialogue-script';

const names = { speakerA: { name: 'Lan' }, speakerB: { name: 'Minh' } };

function turnsScript(chars: number): string {
  const lines: string[] = [];
  let n = 0;
  for (let i = 0; n < chars; i++) {
    const line = (i % 2 ? '**Minh:** ' : '**Lan:** ') + 'Hôm nay mình nói về chuyện làm video ngắn cho kênh của bạn nhé ' + i;
    lines.push(line);
    n += line.length + 1;
  }
  return lines.join('\n').slice(0, chars);
}
const oneLine = (chars: number) => 'Lan nói rằng '.repeat(Math.ceil(chars / 13)).slice(0, chars);

function msPerParse(text: string): number {
  for (let i = 0; i < 5; i++) parseDialogueScript(text, names);
  let runs = 0;
  const t0 = performance.now();
  while (performance.now() - t0 < 400 || runs < 5) {
    parseDialogueScript(text, names);
    runs++;
  }
  return (performance.now() - t0) / runs;
}

it('times the parser on three sizes of two shapes', () => {
  const sizes = [1_000, 10_000, 100_000];
  const rows: string[] = [];
  for (const [shape, make] of [
    ['labelled turns', turnsScript],
    ['one line, no separator', oneLine],
  ] as const) {
    const times = sizes.map((s) => msPerParse(make(s)));
    rows.push(
      `| ${shape} | ${times.map((t) => t.toFixed(3)).join(' | ')} | ${(times[1]! / times[0]!).toFixed(1)} | ${(times[2]! / times[1]!).toFixed(1)} |`,
    );
    expect(times.every((t) => t > 0)).toBe(true);
  }
  console.log('| script | 1,000 chars (ms) | 10,000 (ms) | 100,000 (ms) | 10k / 1k | 100k / 10k |\n|---|---|---|---|---|---|\n' + rows.join('\n'));
});
