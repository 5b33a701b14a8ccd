import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  checkWhisperModels,
  downloadWhisperModel,
  getWhisperModelPreference,
  parseSrtToSegments,
  pickBestWhisperModel,
  postProcessSegments,
  refineSegmentBounds,
  setWhisperModelPreference,
  transcribeAudioLocally,
  WHISPER_MODEL_PREFERENCE_KEY,
} from '@/transcription';
import { installFakeShell } from './fake-shell';

/** `seconds` of silence with a tone (amplitude 0.5) from `from` to `to`. */
function voice(seconds: number, from: number, to: number): Float32Array {
  const s = new Float32Array(Math.round(seconds * 16000));
  for (let i = Math.floor(from * 16000); i < Math.floor(to * 16000) && i < s.length; i++) s[i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 16000);
  return s;
}

const status = (over: Partial<Record<string, unknown>> = {}) => ({
  base_exists: false, base_size_bytes: 0, small_exists: false, small_size_bytes: 0,
  large_turbo_exists: false, large_turbo_size_bytes: 0, models_dir: '/m', ...over,
});

describe('refineSegmentBounds', () => {
  it.each([
    ['voice 2.00-3.00 in 1.00-4.00', voice(4, 2, 3), 1, 4, [1.87, 3.18]],
    ['voice from 1.10 s: a move of 0.1 s is not made', voice(4, 1.1, 3.9), 1, 4, [1, 4]],
    ['shorter than 320 samples', voice(2, 0, 2), 1, 1.019, [1, 1.019]],
    ['silent', voice(3, 0, 0), 0.5, 2.5, [0.5, 2.5]],
    ['end before start', voice(3, 0, 3), 2, 1, [2, 1]],
    ['fewer than 6 windows, then the 0.35 s minimum', voice(2, 1, 1.06), 1, 1.064, [1, 1.35]],
    ['only 4 loud windows: minimum length', voice(4, 2, 2.03), 1, 4, [1.87, 2.22]],
    ['no samples', new Float32Array(0), 1, 2, [1, 2]],
  ] as const)('%s', (_name, pcm, start, end, want) => {
    const [s, e] = refineSegmentBounds(pcm, 16000, start, end);
    expect(s).toBeCloseTo(want[0], 6);
    expect(e).toBeCloseTo(want[1], 6);
  });
});

describe('postProcessSegments', () => {
  const silent = new Float32Array(16000 * 10);
  it('drops tag-only segments, keeps ids, moves starts to the first word', () => {
    const out = postProcessSegments(
      [
        { id: 1, start: 0, end: 1, text: 'Hi there', words: [{ word: 'Hi', start: 0.15, end: 0.4, score: 0.9 }, { word: ' [ Music ] ', start: 0.5, end: 0.6, score: 1 }] },
        { id: 2, start: 1, end: 2, text: ' [Music] ♫ (applause) ' },
        { id: 3, start: 2, end: 3, text: 'later words', words: [{ word: 'later', start: 2.256, end: 2.5, score: 1 }, { word: 'words', start: 2.5, end: 2.7111, score: 1 }] },
      ],
      silent,
    );
    expect(out.map((s) => s.id)).toEqual([1, 3]);
    expect(out[0]).toEqual({ id: 1, start: 0, end: 1, text: 'Hi there', words: [{ word: 'Hi', start: 0.15, end: 0.4, score: 0.9 }] });
    expect(out[1]!.start).toBe(2.21);
    expect(out[1]!.words!.map((w) => [w.start, w.end])).toEqual([[2.26, 2.5], [2.5, 2.71]]);
  });

  it('spreads untimed words evenly, 0.08 s at least', () => {
    const words = Array.from({ length: 20 }, (_, k) => ({ word: 'w' + k, start: 0, end: 0, score: 1 }));
    const [seg] = postProcessSegments([{ start: 2, end: 3, text: 'many words', words }], silent);
    expect(seg!.words![0]).toMatchObject({ start: 2, end: 2.08 });
    expect(seg!.words![19]!.end).toBe(3.6);
    const [few] = postProcessSegments([{ start: 1, end: 3, text: 'a b', words: [{ word: 'a', start: 0, end: 0, score: 1 }, { word: 'b', start: 0.01, end: 0, score: 1 }] }], silent);
    expect(few!.words!.map((w) => [w.start, w.end])).toEqual([[1, 2], [2, 3]]);
  });

  it('keeps at least 0.3 s and leaves out an empty word list', () => {
    const [seg] = postProcessSegments([{ start: 4, end: 4.1, text: 'oh', words: [{ word: '♪', start: 4, end: 4.1, score: 1 }] }], silent);
    expect(seg).toEqual({ id: 1, start: 4, end: 4.3, text: 'oh' });
    expect('words' in seg!).toBe(false);
  });

  it('moves bounds to the voice', () => {
    const [seg] = postProcessSegments([{ start: 1, end: 4, text: 'voice' }], voice(4, 2, 3));
    expect([seg!.start, seg!.end]).toEqual([1.87, 3.18]);
  });
});

describe('parseSrtToSegments', () => {
  it('reads blocks, times and text', () => {
    const srt = '1\r\n00:00:01,5 --> 00:00:03,000\r\n<i>Xin</i> chào\r\nthế giới\r\n\r\n2\n00:00:04.250-->00:00:04.3\n[Music]\n\n3\n00:01:02,120 --> 01:00:00,000\n  ok  \n\njunk\n\n';
    const out = parseSrtToSegments(srt);
    expect(out).toHaveLength(2);
    expect(out[0]).toEqual({
      id: 1, start: 1.5, end: 3, text: 'Xin chào thế giới',
      words: [
        { word: 'Xin', start: 1.5, end: 1.88, score: 0.99 },
        { word: 'chào', start: 1.88, end: 2.25, score: 0.99 },
        { word: 'thế', start: 2.25, end: 2.63, score: 0.99 },
        { word: 'giới', start: 2.63, end: 3, score: 0.99 },
      ],
    });
    expect(out[1]).toMatchObject({ id: 2, start: 62.12, end: 3600, text: 'ok' });
  });

  it.each([[''], [null], [42], ['no times here\nat all']])('answers nothing for %j', (input) => {
    expect(parseSrtToSegments(input)).toEqual([]);
  });
});

describe('models from the page', () => {
  beforeEach(() => {
    const m = new Map<string, string>();
    (globalThis as unknown as { localStorage: Partial<Storage> }).localStorage = {
      getItem: (k) => m.get(k) ?? null,
      setItem: (k, v) => void m.set(k, String(v)),
      clear: () => m.clear(),
    };
  });

  it('keeps the preference, small by default', () => {
    expect(getWhisperModelPreference()).toBe('small');
    setWhisperModelPreference('large_turbo');
    expect(localStorage.getItem(WHISPER_MODEL_PREFERENCE_KEY)).toBe('large_turbo');
    expect(getWhisperModelPreference()).toBe('large_turbo');
    localStorage.setItem(WHISPER_MODEL_PREFERENCE_KEY, 'huge');
    expect(getWhisperModelPreference()).toBe('small');
  });

  it('picks the best model on disk', async () => {
    expect(await pickBestWhisperModel()).toBeNull(); // outside the desktop
    for (const [over, want] of [
      [{ large_turbo_exists: true, small_exists: true }, 'large_turbo'],
      [{ small_exists: true, base_exists: true }, 'small'],
      [{ base_exists: true }, 'base'],
      [{}, null],
    ] as const) {
      installFakeShell({ check_whisper_models_status: status(over) });
      expect(await pickBestWhisperModel()).toBe(want);
    }
    installFakeShell({});
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await checkWhisperModels()).toBeNull();
    expect(err.mock.calls[0]![0]).toBe('Error checking whisper models status:');
  });

  it('passes on only the progress of the requested model and stops listening', async () => {
    const handlers = new Set<(e: { payload: unknown }) => void>();
    installFakeShell({
      download_whisper_model: async () => {
        for (const h of handlers) {
          h({ payload: { model: 'base', downloaded_bytes: 1, total_bytes: 100, percentage: 1 } });
          h({ payload: { model: 'small', downloaded_bytes: 5, total_bytes: 100, percentage: 5 } });
        }
        return '/m/ggml-small.bin';
      },
    });
    (window as unknown as { __VANTREL_INTERNALS__: { listen: unknown } }).__VANTREL_INTERNALS__.listen = async (
      _e: string,
      h: (e: { payload: unknown }) => void,
    ) => {
      handlers.add(h);
      return () => handlers.delete(h);
    };
    const seen: unknown[] = [];
    expect(await downloadWhisperModel('small', (p) => seen.push(p))).toBe('/m/ggml-small.bin');
    expect(seen).toEqual([{ model: 'small', downloaded_bytes: 5, total_bytes: 100, percentage: 5 }]);
    expect(handlers.size).toBe(0);
    await expect(downloadWhisperModel.call(null, 'base')).resolves.toBe('/m/ggml-small.bin');
  });

  it('refuses outside the desktop', async () => {
    await expect(downloadWhisperModel('base')).rejects.toThrow('Chỉ hỗ trợ trên ứng dụng Desktop');
    await expect(transcribeAudioLocally('/a.wav')).rejects.toThrow('Động cơ Whisper Local yêu cầu ứng dụng Fennick Desktop.');
    (window as unknown as Record<string, unknown>).__VANTREL__ = {};
    await expect(transcribeAudioLocally('/a.wav')).rejects.toThrow('Vantrel API không khả dụng');
  });
});
