// Photos: only image data URLs of safe kinds are shown, and chosen images
// are scaled down to at most 900 pixels on their longer side.

const safePhotoUrl = /^data:image\/(jpeg|png|webp)[;,]/i;

/** The value when it is a JPEG, PNG or WebP data URL, else null. */
export function safePhoto(value: string | null | undefined): string | null {
  return value && safePhotoUrl.test(value) ? value : null;
}

export const MAX_PHOTO_SIDE = 900;

export function scaledSize(width: number, height: number): { width: number; height: number } {
  const longer = Math.max(width, height);
  const factor = longer > 0 ? Math.min(1, MAX_PHOTO_SIDE / longer) : 1;
  return { width: Math.round(width * factor), height: Math.round(height * factor) };
}

/** Reads an image file and gives it scaled, as a JPEG data URL of quality 0.82. */
export async function scalePhoto(file: Blob): Promise<string> {
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const { width, height } = scaledSize(image.naturalWidth, image.naturalHeight);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('canvas unavailable');
    context.drawImage(image, 0, 0, width, height);
    return canvas.toDataURL('image/jpeg', 0.82);
  } finally {
    URL.revokeObjectURL(url);
  }
}
