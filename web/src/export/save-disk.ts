// Saving the finished MP4: into the user's video folder on the desktop,
// otherwise (or when that fails) as a browser download.
import { errorText, invokeCommand, isDesktopApp } from '@/desktop';

/**
 * A finished file that already lives on disk, written there by the native
 * session. It carries no bytes: the file is never read back through the page.
 */
export class NativeVideoFile extends Blob {
  readonly filePath: string;
  constructor(filePath: string) {
    super([], { type: 'video/mp4' });
    this.filePath = filePath;
  }
}

export type SaveResult = { success: true; filePath?: string } | { success: false; error: string };

export function browserDownload(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 5_000);
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('FileReader failed'));
    reader.readAsDataURL(blob);
  });
}

async function reveal(path: string): Promise<void> {
  try {
    await invokeCommand('show_in_folder', { filePath: path });
  } catch {
    /* the file is saved; revealing it is a courtesy */
  }
}

export async function SaveDisk(blob: Blob, fileName = 'fennick_video.mp4'): Promise<SaveResult> {
  if (blob instanceof NativeVideoFile) {
    await reveal(blob.filePath);
    return { success: true, filePath: blob.filePath };
  }
  const download = (): SaveResult => {
    try {
      browserDownload(blob, fileName);
      return { success: true };
    } catch (e) {
      return { success: false, error: errorText(e) };
    }
  };
  if (!isDesktopApp()) return download();
  let folder: string;
  try {
    folder = await invokeCommand<string>('get_default_video_dir');
  } catch (e) {
    console.warn('[SaveDisk] get_default_video_dir failed, will use browser download:', e);
    return download();
  }
  if (!folder) return download();
  try {
    const saved = await invokeCommand<string>('save_video_file_base64', {
      filePath: folder + '/' + fileName,
      base64Data: await blobToDataUrl(blob),
    });
    await reveal(saved);
    return { success: true, filePath: saved };
  } catch (e) {
    console.error('[SaveDisk] ❌ Vantrel save failed, falling back to browser download:', e);
    return download();
  }
}
