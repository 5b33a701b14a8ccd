// One English script spoken locally as one Kokoro batch and chunk by chunk
// with stitching (bench/speech_batch_bench.py).
import { splitTextForSpeech, stitchAudioChunks, synthesizeLocalScript, synthesizeLocalSpeech } from '@/speech';

async function timed<T>(work: () => Promise<T>): Promise<{ ms: number; value: T }> {
  const t = performance.now();
  const value = await work();
  return { ms: performance.now() - t, value };
}

export async function batchAgainstChunks(text: string, voice: string) {
  const req = { text, language_code: 'en-US', voice_name: voice };
  // one untimed batch first: the model session is loaded then
  await synthesizeLocalScript(req);
  const batch = await timed(() => synthesizeLocalScript(req));
  const chunks = splitTextForSpeech(text, 400);
  const perChunk = await timed(async () => {
    const parts = [];
    for (const c of chunks) parts.push(await synthesizeLocalSpeech({ ...req, text: c }));
    return stitchAudioChunks(
      parts.map((p) => p.audio_url),
      0.05,
    );
  });
  return { chunks: chunks.length, batchMs: batch.ms, perChunkMs: perChunk.ms, batchSec: batch.value.duration_sec, perChunkSec: perChunk.value.duration };
}

(window as unknown as Record<string, unknown>).fennickSpeechBench = { batchAgainstChunks };
