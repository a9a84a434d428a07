// Training lessons written or copied into the farm: ordered slides with a
// title, stage, body, tip, drawing and photo. No audit rows.
import { BatchBuilder, updateIfChanged } from './batch';
import { DomainError } from './domainError';
import type { RowObject } from './farmDb';
import { cleanText } from './input';
import type { Repo } from './repoCore';

const DEFAULT_ICON = '📘';

export interface LessonInput {
  id?: number | null;
  title: string;
  subtitle?: string | null;
  icon?: string | null;
}

export interface LessonImport {
  title: string;
  subtitle?: string | null;
  icon?: string | null;
  slides: readonly { title: string; stage?: string | null; body: readonly string[]; tip?: string | null; art?: string | null }[];
}

export interface SlideInput {
  id?: number | null;
  lesson_id: number;
  title: string;
  stage?: string | null;
  body?: string | null;
  tip?: string | null;
  art?: string | null;
  photo?: string | null;
}

export function listLessons(repo: Repo) {
  return repo.db.select(
    'SELECT l.*, (SELECT COUNT(*) FROM lesson_slides s WHERE s.lesson_id = l.id) AS n_slides FROM lessons l ORDER BY l.id',
  );
}

export interface Lesson {
  id: number;
  title: string;
  subtitle: string | null;
  icon: string | null;
  created_at: string;
  slides: RowObject[];
}

export async function getLesson(repo: Repo, id: number): Promise<Lesson | undefined> {
  const [lesson] = await repo.db.select<Omit<Lesson, 'slides'>>('SELECT * FROM lessons WHERE id = ?', [id]);
  if (!lesson) return undefined;
  const slides = await repo.db.select('SELECT * FROM lesson_slides WHERE lesson_id = ? ORDER BY sort, id', [id]);
  return { ...lesson, slides };
}

/** An update that wrote nothing either found the row as it was or no row at all: the latter is refused. */
async function requireStored(repo: Repo, table: 'lessons' | 'lesson_slides', id: number): Promise<void> {
  const [row] = await repo.db.select(`SELECT 1 AS here FROM ${table} WHERE id = ?`, [id]);
  if (!row) throw new DomainError('gone');
}

export async function saveLesson(repo: Repo, lesson: LessonInput): Promise<number> {
  const title = cleanText(lesson.title);
  if (title === null) throw new DomainError('name_required');
  const subtitle = cleanText(lesson.subtitle);
  const icon = cleanText(lesson.icon);
  if (lesson.id) {
    const { sql, params } = updateIfChanged('lessons', ['title', 'subtitle', 'icon'], [title, subtitle, icon], lesson.id);
    const result = await repo.db.execute(sql, params);
    if (result.rowsAffected === 0) await requireStored(repo, 'lessons', lesson.id);
    return lesson.id;
  }
  const result = await repo.db.execute('INSERT INTO lessons (title, subtitle, icon) VALUES (?,?,?)', [
    title,
    subtitle,
    icon ?? DEFAULT_ICON,
  ]);
  return result.lastInsertId;
}

export async function importLesson(repo: Repo, lesson: LessonImport): Promise<number> {
  const batch = new BatchBuilder();
  const ref = batch.add('INSERT INTO lessons (title, subtitle, icon) VALUES (?,?,?)', [
    lesson.title,
    lesson.subtitle || null,
    lesson.icon || DEFAULT_ICON,
  ]);
  lesson.slides.forEach((slide, n) => {
    batch.add('INSERT INTO lesson_slides (lesson_id, sort, title, stage, body, tip, art) VALUES (?,?,?,?,?,?,?)', [
      ref,
      n,
      slide.title,
      slide.stage || null,
      slide.body.join('\n'),
      slide.tip || null,
      slide.art || null,
    ]);
  });
  return batch.insertAudited(repo.db, ref, null);
}

export async function deleteLesson(repo: Repo, id: number): Promise<void> {
  await repo.db.batch([
    { sql: 'DELETE FROM lesson_slides WHERE lesson_id = ?', params: [id] },
    { sql: 'DELETE FROM lessons WHERE id = ?', params: [id] },
  ]);
}

export async function saveSlide(repo: Repo, slide: SlideInput): Promise<number> {
  const title = cleanText(slide.title);
  if (title === null) throw new DomainError('name_required');
  const values = [
    title,
    cleanText(slide.stage),
    (slide.body ?? '').trim() || null,
    cleanText(slide.tip),
    slide.art || null,
    slide.photo || null,
  ];
  if (slide.id) {
    const { sql, params } = updateIfChanged('lesson_slides', ['title', 'stage', 'body', 'tip', 'art', 'photo'], values, slide.id);
    const result = await repo.db.execute(sql, params);
    if (result.rowsAffected === 0) await requireStored(repo, 'lesson_slides', slide.id);
    return slide.id;
  }
  const result = await repo.db.execute(
    'INSERT INTO lesson_slides (lesson_id, sort, title, stage, body, tip, art, photo) ' +
      'VALUES (?, (SELECT COALESCE(MAX(sort), -1) + 1 FROM lesson_slides WHERE lesson_id = ?), ?,?,?,?,?,?)',
    [slide.lesson_id, slide.lesson_id, ...values],
  );
  return result.lastInsertId;
}

export async function deleteSlide(repo: Repo, id: number): Promise<void> {
  await repo.db.execute('DELETE FROM lesson_slides WHERE id = ?', [id]);
}

export async function moveSlide(repo: Repo, lessonId: number, slideId: number, step: number): Promise<void> {
  const ids = (await repo.db.select<{ id: number }>('SELECT id FROM lesson_slides WHERE lesson_id = ? ORDER BY sort, id', [lessonId])).map(
    (row) => row.id,
  );
  const i = ids.indexOf(slideId);
  const j = i + step;
  if (i < 0 || j < 0 || j >= ids.length) return;
  [ids[i], ids[j]] = [ids[j]!, ids[i]!];
  await repo.db.batch(
    ids.map((id, sort) => ({ sql: 'UPDATE lesson_slides SET sort = ? WHERE id = ? AND sort IS NOT ?', params: [sort, id, sort] })),
  );
}

export const lessonOps = {
  listLessons,
  getLesson,
  saveLesson,
  importLesson,
  deleteLesson,
  saveSlide,
  deleteSlide,
  moveSlide,
};
