'use client';
// Agent exports, listened to by a chunk of their own: the export pipeline is
// large and the first screen does not need it.
import { useBridgeExports } from '@/export/bridge-export';

export default function BridgeExports() {
  useBridgeExports();
  return null;
}
