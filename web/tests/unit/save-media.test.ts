import { describe, expect, it, vi } from 'vitest';
import { saveMediaFileAs } from '@/desktop';
import { installFakeShell } from './fake-shell';

const URL_ = 'data:video/mp4;base64,AAEC';

describe('saveMediaFileAs on the desktop', () => {
  it('saves the fetched bytes where the dialog says and reveals them', async () => {
    const shell = installFakeShell({
      get_default_video_dir: '/Users/an/Movies',
      'plugin:dialog|save': '/Users/an/Desktop/clip.webm',
      save_video_file_bytes: (a) => a.filePath,
      show_in_folder: () => Promise.reject('File does not exist'),
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await saveMediaFileAs(URL_, 'clip.webm')).toBe(true);
    expect(shell.calls.slice(1).map((c) => [c.cmd, c.args])).toEqual([
      [
        'plugin:dialog|save',
        {
          options: {
            title: 'Lưu File Media',
            defaultPath: '/Users/an/Movies/clip.webm',
            filters: [{ name: 'Media File', extensions: ['webm'] }],
          },
        },
      ],
      ['save_video_file_bytes', { filePath: '/Users/an/Desktop/clip.webm', data: [0, 1, 2] }],
      ['show_in_folder', { filePath: '/Users/an/Desktop/clip.webm' }],
    ]);
  });

  it('answers false when the dialog is cancelled, and without a url', async () => {
    const shell = installFakeShell({ get_default_video_dir: () => Promise.reject('x'), 'plugin:dialog|save': null });
    expect(await saveMediaFileAs(URL_, 'clip')).toBe(false);
    expect(shell.calls[1]!.args).toEqual({
      options: { title: 'Lưu File Media', defaultPath: 'clip', filters: [{ name: 'Media File', extensions: ['mp4'] }] },
    });
    expect(await saveMediaFileAs('', 'clip')).toBe(false);
  });
});
