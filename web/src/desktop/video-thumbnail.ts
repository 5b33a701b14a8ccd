// A JPEG still of a video, taken through a hidden video element.

export interface VideoThumbnail {
  dataUrl: string;
  width: number;
  height: number;
  duration: number;
}

const GIVE_UP_MS = 4000;

/** Never rejects: a failure answers an empty data URL with what is known. */
export function captureVideoThumbnail(source: Blob | string, seekSec = 0.05): Promise<VideoThumbnail> {
  return new Promise((resolve) => {
    const info = { width: 0, height: 0, duration: 0 };
    let done = false;
    let objectUrl: string | null = null;
    let video: HTMLVideoElement | null = null;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const finish = (dataUrl: string) => {
      if (done) return;
      done = true;
      if (timer !== undefined) clearTimeout(timer);
      if (video) {
        try {
          video.removeAttribute('src');
          video.load();
        } catch {
          // the element is dropped anyway
        }
      }
      if (objectUrl) URL.revokeObjectURL(objectUrl);
      resolve({ dataUrl, ...info });
    };

    try {
      const v = document.createElement('video');
      video = v;
      v.muted = true;
      v.playsInline = true;
      v.crossOrigin = 'anonymous';
      v.preload = 'metadata';
      v.addEventListener('loadedmetadata', () => {
        info.duration = Number.isFinite(v.duration) ? Math.round(v.duration * 100) / 100 : 0;
        info.width = v.videoWidth;
        info.height = v.videoHeight;
        const length = Number.isFinite(v.duration) && v.duration > 0 ? v.duration : 1;
        try {
          v.currentTime = Math.min(seekSec, Math.max(0, length - 0.1));
        } catch {
          finish('');
        }
      });
      v.addEventListener('seeked', () => {
        try {
          const width = Math.min(640, v.videoWidth || 640);
          const aspect = v.videoWidth > 0 && v.videoHeight > 0 ? v.videoHeight / v.videoWidth : 9 / 16;
          const canvas = document.createElement('canvas');
          canvas.width = width;
          canvas.height = Math.max(1, Math.round(width * aspect));
          const ctx = canvas.getContext('2d');
          if (!ctx) return finish('');
          ctx.drawImage(v, 0, 0, canvas.width, canvas.height);
          finish(canvas.toDataURL('image/jpeg', 0.82));
        } catch {
          finish('');
        }
      });
      v.addEventListener('error', () => finish(''));
      timer = setTimeout(() => finish(''), GIVE_UP_MS);
      if (typeof source === 'string') {
        v.src = source;
      } else {
        objectUrl = URL.createObjectURL(source);
        v.src = objectUrl;
      }
    } catch {
      finish('');
    }
  });
}
