// Lyrics from an SRT file: one line per cue, its words sharing the cue's time.
import type { LyricLine, LyricsData } from './types';

export const SRT_ESTIMATE_WARNING = 'Timestamp từng âm tiết được ước lượng từ câu SRT, chưa forced-align.';
export const SRT_OVERLAP_WARNING = 'Có câu SRT chồng thời gian; cần kiểm tra mốc chuyển câu.';
export const MV_SECTIONS = ['intro', 'verse', 'chorus', 'outro'];

/** NFC, LF line ends, single blanks, trimmed. */
export function normalizeLyricsText(text: string): string {
  return text.normalize('NFC').replace(/\r\n?/g, '\n').replace(/[ \t]+/g, ' ').trim();
}

function srtSeconds(text: string): number {
  const m = /^(\d{1,2}):(\d{2}):(\d{2})[,.](\d{3})$/.exec(text.trim());
  if (!m || Number(m[2]) >= 60 || Number(m[3]) >= 60) throw new Error('Timestamp SRT không hợp lệ: ' + text.trim());
  return Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) + Number(m[4]) / 1000;
}

const r3 = (v: number) => Math.round(v * 1000) / 1000;

function sectionOf(index: number): string {
  if (index <= 1) return 'intro';
  if (index >= 10 && index <= 15) return 'chorus';
  if (index >= 16) return 'outro';
  return 'verse';
}

/** Builds a line from its text and time, its words timed evenly. */
export function timedLine(lineIndex: number, text: string, s: number, e: number, fps = 60): LyricLine {
  const words = text.split(/\s+/).filter(Boolean);
  const step = (e - s) / Math.max(1, words.length);
  const tokens = words.map((w, i) => {
    const ws = s + i * step;
    const we = s + (i + 1) * step;
    const sf = Math.round(ws * fps);
    return { w, s: r3(ws), e: r3(we), sf, ef: Math.max(sf + 1, Math.round(we * fps)), confidence: 0 };
  });
  const sf = Math.round(s * fps);
  return {
    lineIndex,
    section: sectionOf(lineIndex),
    text,
    tokens,
    phraseGroups: [{ text, tokenStart: 0, tokenEnd: tokens.length }],
    s: r3(s),
    e: r3(e),
    sf,
    ef: Math.max(sf + 1, Math.round(e * fps)),
  };
}

export function parseLyricsSrt(text: string, fps = 60, language = 'vi'): LyricsData {
  const blocks = normalizeLyricsText(text).split(/\n\s*\n/);
  const lines: LyricLine[] = [];
  let overlap = false;
  for (const block of blocks) {
    const rows = block.split('\n').map((r) => r.trim()).filter((r) => r !== '');
    if (rows.length < 2) continue;
    let i = 0;
    if (/^\d+$/.test(rows[0]!)) i = 1;
    const timing = rows[i];
    // a block without a timing line is no cue
    if (!timing || !timing.includes('-->')) continue;
    const [a, b] = timing.split('-->');
    const s = srtSeconds(a!);
    const e = srtSeconds(b!.trim().split(/\s+/)[0]!);
    const body = rows.slice(i + 1).join(' ').trim();
    if (!body) continue;
    if (e <= s) throw new Error('Câu SRT có thời điểm kết thúc trước bắt đầu.');
    const prev = lines[lines.length - 1];
    if (prev && s < prev.s) throw new Error('SRT cần sắp xếp theo thời gian bắt đầu.');
    if (prev && s < prev.e) overlap = true;
    lines.push(timedLine(lines.length, body, s, e, fps));
  }
  const warnings = [SRT_ESTIMATE_WARNING];
  if (overlap) warnings.push(SRT_OVERLAP_WARNING);
  return { normalized: true, alignment: { method: 'srt-estimated', verified: false, warnings }, language, lines, sections: MV_SECTIONS };
}
