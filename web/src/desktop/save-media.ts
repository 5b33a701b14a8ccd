// Saving one media file: a save dialog on the desktop, else a browser download.
import { defaultVideoDir, invokeCommand, isDesktopApp, toByteArray } from './shell';

/** The shell's save dialog (the file-dialog plugin); resolves with the chosen path, or null. */
async function saveDialog(title: string, defaultPath: string, filter: { name: string; extensions: string[] }) {
  const chosen = await invokeCommand<string | null>('plugin:dialog|save', {
    options: { title, defaultPath, filters: [filter] },
  });
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

async function saveOnDesktop(url: string, fileName: string): Promise<boolean> {
  const dot = fileName.lastIndexOf('.');
  const extension = dot >= 0 && dot < fileName.length - 1 ? fileName.slice(dot + 1) : 'mp4';
  const dir = await defaultVideoDir('');
  const path = await saveDialog('Lưu File Media', dir ? dir + '/' + fileName : fileName, {
    name: 'Media File',
    extensions: [extension],
  });
  if (!path) return false;
  const response = await fetch(url);
  if (!response.ok) throw new Error('HTTP ' + response.status);
  const bytes = new Uint8Array(await response.arrayBuffer());
  await invokeCommand('save_video_file_bytes', { filePath: path, data: toByteArray(bytes) });
  try {
    await invokeCommand('show_in_folder', { filePath: path });
  } catch (e) {
    console.warn('show_in_folder failed:', e);
  }
  return true;
}

/** True when the file was saved or a download started; false when cancelled or nothing could be done. */
export async function saveMediaFileAs(url: string, fileName: string): Promise<boolean> {
  if (!url) return false;
  if (isDesktopApp()) {
    try {
      return await saveOnDesktop(url, fileName);
    } catch (e) {
      console.warn('Vantrel save failed, falling back to browser download:', e);
    }
  }
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.target = '_blank';
    document.body.appendChild(link);
    link.click();
    link.remove();
    return true;
  } catch (e) {
    console.error('Web download error:', e);
    window.open(url, '_blank');
    return false;
  }
}
