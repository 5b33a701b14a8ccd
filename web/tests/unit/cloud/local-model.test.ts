// What the user reads when this machine's model failed and the cloud could not be reached.
import { describe, expect, it } from 'vitest';
import { LocalModelError, localThenCloudError } from '@/cloud/local-model';

const offline = new TypeError('Load failed');

describe('localThenCloudError', () => {
  it.each([
    ['a model download that failed', new Error('Failed to download u2netp.onnx model via curl: Could not connect'), offline, 'Không thể tải mô hình u2netp. Vui lòng kiểm tra kết nối mạng và thử lại.', 'Failed to download the u2netp model. Please check your network connection.'],
    ['another local failure', new Error('Model u2netp.onnx not found at /x'), offline, 'Không thể chạy u2netp trên máy: Model u2netp.onnx not found at /x', 'Could not run u2netp on this machine: Model u2netp.onnx not found at /x'],
  ])('%s, then no cloud: says what failed locally', (_, local, cloud, vi, en) => {
    const e = localThenCloudError('u2netp', local, cloud);
    expect(e).toBeInstanceOf(LocalModelError);
    expect([(e as LocalModelError).vi, (e as LocalModelError).en]).toEqual([vi, en]);
  });

  it('keeps the cloud\'s own answer when the cloud answered, or when nothing ran locally', () => {
    const answered = new Error('Lỗi tách nền ảnh');
    expect(localThenCloudError('u2netp', new Error('download failed'), answered)).toBe(answered);
    expect(localThenCloudError('u2netp', undefined, offline)).toBe(offline);
  });
});
