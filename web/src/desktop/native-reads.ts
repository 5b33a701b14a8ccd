// Whole-file reads through the native core, answered as bytes.
import { invokeCommand } from './shell';

/** The bytes of a base64 text, or of the data URL's part after ";base64,". */
export function base64PayloadBytes(text: string): Uint8Array<ArrayBuffer> {
  const marker = text.indexOf(';base64,');
  const payload = marker >= 0 ? text.slice(marker + ';base64,'.length) : text;
  const binary = atob(payload);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** A local file's bytes (`read_file_as_base64`). */
export async function readFileAsBase64Bytes(filePath: string): Promise<Uint8Array<ArrayBuffer>> {
  return base64PayloadBytes(String(await invokeCommand<string>('read_file_as_base64', { filePath })));
}

/** A remote file's bytes fetched by the native core (`fetch_url_as_base64`). */
export async function fetchUrlAsBase64Bytes(url: string): Promise<Uint8Array<ArrayBuffer>> {
  return base64PayloadBytes(String(await invokeCommand<string>('fetch_url_as_base64', { url })));
}
