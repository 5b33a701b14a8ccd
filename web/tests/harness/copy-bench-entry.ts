// The picked-file copy for bench/video_tools_copy_bench.py: raw slices against
// the whole file as one number array, in the real studio window.
import { FILE_SLICE_BYTES, invokeCommand, saveFileInSlices, toByteArray } from '@/desktop';

/** A picked file as the tools get it: its bytes are read only by the copy. */
function randomFile(mib: number): File {
  const bytes = new Uint8Array(mib * 1024 * 1024);
  for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  return new File([bytes], 'clip.mp4', { type: 'video/mp4' });
}

export async function copyFigures(mode: 'slices' | 'array' | 'read' | 'none', filePath: string, mib: number): Promise<{ ms: number; bytes: number }> {
  const file = randomFile(mib);
  const t0 = performance.now();
  if (mode === 'slices') await saveFileInSlices(filePath, file);
  else if (mode === 'read') {
    // the page's own share of the sliced copy: reading the slices, nothing sent
    for (let o = 0; o < file.size; o += FILE_SLICE_BYTES) await file.slice(o, o + FILE_SLICE_BYTES).arrayBuffer();
  } else if (mode === 'array') await invokeCommand('save_video_file_bytes', { filePath, data: toByteArray(new Uint8Array(await file.arrayBuffer())) });
  return { ms: performance.now() - t0, bytes: file.size };
}

(window as unknown as Record<string, unknown>).fennickCopyBench = { copyFigures };
