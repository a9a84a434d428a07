// The name of the kind of device that wrote a sync file.

const labels: Readonly<Record<string, string>> = {
  windows: 'PC (Windows)',
  android: 'Android',
  ios: 'iPhone',
  linux: 'PC (Linux)',
  macos: 'Mac',
  web: 'Web',
};

export function deviceLabel(device: unknown): string {
  const value = device == null ? '' : String(device);
  return Object.prototype.hasOwnProperty.call(labels, value) ? (labels[value] ?? value) : value;
}
