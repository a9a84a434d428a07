// A backup's size as the card shows it: whole kilobytes, rounded up.
export function sizeKb(bytes: number): string {
  return `${Math.ceil(bytes / 1024)} KB`;
}
