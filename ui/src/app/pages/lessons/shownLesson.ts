// A lesson as the viewer shows it: a built-in one filled with the farm's
// figures and followed by its sources, or a farm lesson with its bodies cut
// into lines.
import type { Lesson } from '../../../data/lessons';
import type { Lang } from '../../../shared/i18n/messages';
import type { T } from '../../../shared/i18n/translator';
import type { LessonArtName } from './LessonArt';
import { daysWritten, fillLessonText, type LessonValues } from './lessonValues';
import type { BuiltInLesson, BuiltInSlide, LessonSource } from './lessonTypes';

export interface ShownSlide {
  id?: number;
  title: string;
  stage?: string;
  body: string[];
  tip?: string;
  art?: LessonArtName | string;
  /**
   * The figure the drawing writes on a lamb drawing: the farm's alert age where
   * a built-in slide speaks of the alert; on a farm slide (a copy keeps no
   * placeholder), the first count of days its texts write.
   */
  figure?: string;
  photo?: string | null;
  sources?: readonly LessonSource[];
}

export interface ShownLesson {
  icon: string;
  title: string;
  subtitle: string;
  slides: ShownSlide[];
}

export const DEFAULT_LESSON_ICON = '📘';

/**
 * An icon as drawn: a pictograph whose default look is a plain text glyph
 * (🛡 U+1F6E1) gets the emoji selector U+FE0F, so every icon is in colour.
 * The stored icon keeps its own characters.
 */
export function iconShown(icon: string): string {
  return icon.replace(/(?=\p{Extended_Pictographic})\P{Emoji_Presentation}(?!\uFE0F)/gu, '$&\uFE0F');
}

function speaksOfAlert(slide: BuiltInSlide): boolean {
  return [slide.title, slide.stage, slide.tip, ...slide.body].some((text) => text?.includes('{alert}'));
}

export function builtInShown(lesson: BuiltInLesson, lang: Lang, values: LessonValues, t: T): ShownLesson {
  const text = lesson[lang];
  const fill = (s: string) => fillLessonText(s, values, lang);
  const slides: ShownSlide[] = text.slides.map((slide) => ({
    title: fill(slide.title),
    ...(slide.stage ? { stage: fill(slide.stage) } : {}),
    body: slide.body.map(fill),
    ...(slide.tip ? { tip: fill(slide.tip) } : {}),
    art: slide.art,
    ...(slide.art === 'lamb21' && speaksOfAlert(slide) ? { figure: values.alert } : {}),
  }));
  if (text.sources.length) {
    slides.push({ title: t('sources'), art: 'note', body: [t('sourcesHint')], sources: text.sources });
  }
  return { icon: lesson.icon, title: fill(text.title), subtitle: fill(text.subtitle), slides };
}

export function bodyLines(body: unknown): string[] {
  return typeof body === 'string' ? body.split('\n').filter((line) => line.trim() !== '') : [];
}

const textOr = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

export function farmShown(lesson: Lesson): ShownLesson {
  return {
    icon: lesson.icon || DEFAULT_LESSON_ICON,
    title: lesson.title,
    subtitle: lesson.subtitle ?? '',
    slides: lesson.slides.map((slide) => {
      const stage = textOr(slide.stage);
      const tip = textOr(slide.tip);
      const art = textOr(slide.art);
      const body = bodyLines(slide.body);
      const title = String(slide.title ?? '');
      const figure = art === 'lamb21' ? daysWritten([title, stage, ...body, tip]) : undefined;
      return {
        id: Number(slide.id),
        title,
        ...(stage ? { stage } : {}),
        body,
        ...(tip ? { tip } : {}),
        art,
        ...(figure ? { figure } : {}),
        photo: textOr(slide.photo) ?? null,
      };
    }),
  };
}

/** A body line as shown: a sub-point loses its "•" and the blanks after it. */
export function bodyPoint(line: string): { sub: boolean; text: string } {
  const sub = line.startsWith('•');
  return { sub, text: sub ? line.slice(1).trimStart() : line };
}
