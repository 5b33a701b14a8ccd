// Large files from the page to disk: raw slices over the bridge, one at a time,
// so neither the page nor the core ever holds the whole file as one text.
import { invokeCommand } from './shell';

/** Slice length of a raw file copy: large enough to keep the calls few, small enough to stay light. */
export const FILE_SLICE_BYTES = 8 * 1024 * 1024;

/**
 * Writes `blob` to `filePath` with the raw form of `save_video_file_bytes`.
 * The file appears whole at `filePath` after the last slice; a failure leaves
 * whatever was there before. Resolves with the path; rejects with the failure text.
 */
export async function saveFileInSlices(
  filePath: string,
  blob: Blob,
  onProgress?: (written: number, total: number) => void,
): Promise<string> {
  const total = blob.size;
  let path = filePath;
  let offset = 0;
  // At least one slice, so that an empty blob still makes its file.
  do {
    const end = Math.min(total, offset + FILE_SLICE_BYTES);
    const body = new Uint8Array(await blob.slice(offset, end).arrayBuffer());
    const answer = await invokeCommand<string>('save_video_file_bytes', body, {
      headers: { 'x-file-path': encodeURIComponent(filePath), 'x-offset': String(offset), 'x-total-size': String(total) },
    });
    path = typeof answer === 'string' ? answer : filePath;
    offset = end;
    onProgress?.(offset, total);
  } while (offset < total);
  return path;
}
